#pragma once
// The sound output on SDL2_mixer.
//
// Voice channel: SDL_mixer's single music stream. Playing a voice stops the one playing.
// Effect channel: SDL_mixer's sample channels, several at once; each effect file is decoded
// once and kept (effects are short and replayed often). MP3 and WAV (and whatever else the
// installed SDL_mixer decodes).
//
// Headless runs select SDL's "dummy" audio driver: sound is decoded and mixed in real time but
// goes nowhere, so a missing or broken file is still found and reported (one log line; nothing
// plays) and is-playing behaves as on a real device.
//
// Every play and stop request is also sent to the event listener, including those whose file
// failed to decode (decoded = false). Paths are asset paths resolved through AssetFiles.
// Main thread only.

#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/mixer/AudioEvents.h"

namespace stage {

struct MixerOptions {
    bool headless = false;  // use SDL's dummy audio driver
    int frequency = 44100;
    int effectChannels = 32;
};

class MixerAudio final : public AudioOutput {
  public:
    // Opens the audio device. When that fails the object still works: every request is
    // reported to the listener and logged once, nothing plays (isOpen() is false).
    explicit MixerAudio(MixerOptions options = {});
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool isOpen() const { return open_; }

    void playVoice(const std::string& path, bool loop) override;
    void stopVoice() override;
    bool isVoicePlaying() const override;
    void setVoiceVolume(float volume) override;
    float voiceVolume() const override { return voiceVolume_; }

    int playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                   float gain = 1.0f) override;
    void stopAllEffects() override;
    // The effect channel's volume (0..1), applied with each effect's gain at play time.
    void setEffectsVolume(float volume) override;
    float effectsVolume() const { return effectsVolume_; }
    // Effects still sounding.
    int playingEffectCount() const;

    // Decodes an effect ahead of its first play; false (and one log line) if it cannot.
    bool preloadEffect(const std::string& path);
    // Drops decoded effects that are not playing.
    void unloadEffects();

    void setEventListener(AudioEventListener listener) { listener_ = std::move(listener); }

    // The asset path of the voice last started (empty when none).
    const std::string& voiceFile() const { return voiceFile_; }

  private:
    Mix_Chunk* effectChunk(const std::string& path);
    void emit(AudioEvent event);
    void releasePitchedChunks(bool all);

    bool open_ = false;
    MixerOptions options_;
    float voiceVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    Mix_Music* voice_ = nullptr;
    std::string voiceFile_;
    std::unordered_map<std::string, Mix_Chunk*> effects_;
    // Resampled copies for effects played at a pitch other than 1, with the channel they
    // play on; freed once that channel is done with them.
    struct Pitched {
        Mix_Chunk* chunk;
        int channel;
    };
    std::vector<Pitched> pitched_;
    AudioEventListener listener_;
};

}  // namespace stage
