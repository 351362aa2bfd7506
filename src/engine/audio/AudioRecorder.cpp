/*
 * Logs play requests and counts a voice stop only when a voice was playing, whether stopVoice or
 * another playVoice ended it.
 */
#include "engine/audio/AudioRecorder.h"

namespace stage {

void AudioRecorder::playVoice(const std::string& path, bool loop) {
    if (voicePlaying_) ++voiceStops_;
    played_.push_back({Channel::Voice, path, loop, voiceVolume_, 1.0f, 0.0f});
    voicePlaying_ = true;
}

void AudioRecorder::stopVoice() {
    if (voicePlaying_) ++voiceStops_;
    voicePlaying_ = false;
}

int AudioRecorder::playEffect(const std::string& path, bool loop, float pitch, float pan,
                              float gain) {
    played_.push_back({Channel::Effect, path, loop, gain, pitch, pan});
    return nextEffectId_++;
}

// Keeps both volumes and nextEffectId_, so ids handed out before a clear are not reused.
void AudioRecorder::clear() {
    played_.clear();
    voiceStops_ = 0;
    effectStops_ = 0;
    voicePlaying_ = false;
}

}  // namespace stage
