#pragma once
// The sound the app makes, through two channels:
//   - the voice channel (the engine's single music channel): one file at a
//     time; starting one stops the one playing;
//   - the effect channel: any number of short sounds at once.
// Paths are relative to the asset root ("characters/kiraru/sounds/kiraru_007.mp3");
// an implementation resolves them. A missing file plays nothing, silently.

#include <string>

namespace stage {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;

    virtual void playVoice(const std::string& path, bool loop) = 0;
    virtual void stopVoice() = 0;
    virtual bool isVoicePlaying() const = 0;
    virtual void setVoiceVolume(float volume) = 0;  // 0..1
    virtual float voiceVolume() const = 0;

    // Returns an effect id (> 0), or 0 when nothing plays.
    virtual int playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                           float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopAllEffects() = 0;
    // The effect channel's volume (0..1), applied with each effect's gain when it starts.
    virtual void setEffectsVolume(float /*volume*/) {}

    // The process-wide output the static helpers play through (VoiceManager).
    // Set by the app or tool at start; not owned. Null: nothing plays.
    static AudioOutput* current();
    static void setCurrent(AudioOutput* output);
};

}  // namespace stage
