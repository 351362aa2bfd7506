#include "engine/mixer/AudioEvents.h"

namespace stage {

const char* channelName(AudioEvent::Channel channel) {
    return channel == AudioEvent::Channel::Voice ? "voice" : "effect";
}

const char* actionName(AudioEvent::Action action) {
    return action == AudioEvent::Action::Play ? "play" : "stop";
}

}  // namespace stage
