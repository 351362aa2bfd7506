/*
 * Keeps one plain pointer, null until setCurrent; replacing it deletes nothing.
 */
#include "engine/audio/AudioOutput.h"

namespace stage {
namespace {
AudioOutput* gCurrent = nullptr;
}

AudioOutput* AudioOutput::current() {
    return gCurrent;
}
void AudioOutput::setCurrent(AudioOutput* output) {
    gCurrent = output;
}

}  // namespace stage
