#include "engine/mixer/AudioEvents.h"

#include <cmath>
#include <cstdio>

namespace stage {

const char* channelName(AudioEvent::Channel channel) {
    return channel == AudioEvent::Channel::Voice ? "voice" : "effect";
}

const char* actionName(AudioEvent::Action action) {
    return action == AudioEvent::Action::Play ? "play" : "stop";
}

namespace {

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);  // UTF-8 passes through
                }
        }
    }
    out += '"';
}

}  // namespace

std::string audioEventsJson(const std::vector<AudioEvent>& events) {
    std::string out = "[";
    for (const AudioEvent& e : events) {
        if (out.size() > 1) out += ',';
        out += "{\"channel\":\"";
        out += channelName(e.channel);
        out += "\",\"action\":\"";
        out += actionName(e.action);
        out += "\",\"file\":";
        appendJsonString(out, e.file);
        char volume[32];
        std::snprintf(volume, sizeof volume, "%g", std::isfinite(e.volume) ? e.volume : 0.0f);
        out += ",\"volume\":";
        out += volume;
        out += ",\"loop\":";
        out += e.loop ? "true" : "false";
        out += '}';
    }
    return out + "]";
}

}  // namespace stage
