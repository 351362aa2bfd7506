#pragma once
// An AudioOutput that plays nothing and keeps a log of what it was asked to
// play: which file, on which channel, at what volume. Used by tests and by
// kiraru-ctl, which has no sound device.
//
// A voice counts as playing from playVoice until stopVoice, another playVoice,
// or finishVoice() (which stands for the file running out).

#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace stage {

class AudioRecorder final : public AudioOutput {
  public:
    enum class Channel { Voice, Effect };

    struct Played {
        Channel channel;
        std::string path;
        bool loop;
        float volume;  // voice channel volume, or the effect's gain
        float pitch;
        float pan;
    };

    void playVoice(const std::string& path, bool loop) override;
    void stopVoice() override;
    bool isVoicePlaying() const override { return voicePlaying_; }
    void setVoiceVolume(float volume) override { voiceVolume_ = volume; }
    float voiceVolume() const override { return voiceVolume_; }

    int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override { ++effectStops_; }
    void setEffectsVolume(float volume) override { effectsVolume_ = volume; }
    float effectsVolume() const { return effectsVolume_; }

    void finishVoice() { voicePlaying_ = false; }

    const std::vector<Played>& played() const { return played_; }
    int voiceStops() const { return voiceStops_; }
    int effectStops() const { return effectStops_; }
    void clear();

  private:
    std::vector<Played> played_;
    float voiceVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    bool voicePlaying_ = false;
    int voiceStops_ = 0;
    int effectStops_ = 0;
    int nextEffectId_ = 1;
};

}  // namespace stage
