/*
 * Writes audio events as a JSON array, one object per event in list order, with the enums spelled
 * out by the two name functions.
 */
#include "engine/mixer/AudioEvents.h"

#include <cmath>

#include "base/json/JsonOut.h"

namespace stage {

const char* channelName(AudioEvent::Channel channel) {
    return channel == AudioEvent::Channel::Voice ? "voice" : "effect";
}

const char* actionName(AudioEvent::Action action) {
    return action == AudioEvent::Action::Play ? "play" : "stop";
}

// The decoded flag is left out, so a play that failed looks like any other. An empty list gives an
// empty array.
std::string audioEventsJson(const std::vector<AudioEvent>& events) {
    kiraru::json::Writer json({{}, 6});
    json.beginArray();
    for (const AudioEvent& e : events) {
        json.beginObject()
            .field("channel", channelName(e.channel))
            .field("action", actionName(e.action))
            .field("file", e.file)
            .field("volume", std::isfinite(e.volume) ? double(e.volume) : 0.0)  // never null
            .field("loop", e.loop)
            .endObject();
    }
    return json.endArray().str();
}

}  // namespace stage
