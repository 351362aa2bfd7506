#pragma once
// What the app asked the sound system to do, as a stream of events: each play and stop on the
// voice and effect channels. The scenario driver's `sounds` command lists them; tests read them.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stage {

struct AudioEvent {
    enum class Channel { Voice, Effect };
    enum class Action { Play, Stop };

    Channel channel;
    Action action;
    std::string file;     // asset path as given; empty for "stop all effects"
    float volume = 1.0f;  // voice: channel volume; effect: channel volume x gain
    bool loop = false;
    bool decoded = true;  // false: the file was missing or broken and nothing played
};

using AudioEventListener = std::function<void(const AudioEvent&)>;

const char* channelName(AudioEvent::Channel channel);  // "voice" | "effect"
const char* actionName(AudioEvent::Action action);     // "play" | "stop"

// The events as one JSON array, as the scenario driver's `sounds` command prints it:
// [{"channel":"voice","action":"play","file":"...","volume":1,"loop":false}, ...]
std::string audioEventsJson(const std::vector<AudioEvent>& events);

// Collects events until they are taken: what happened "since the last call".
class AudioEventLog {
  public:
    void record(const AudioEvent& event) { events_.push_back(event); }
    AudioEventListener listener() {
        return [this](const AudioEvent& e) { record(e); };
    }
    std::vector<AudioEvent> takeAll() { return std::exchange(events_, {}); }
    const std::vector<AudioEvent>& events() const { return events_; }

  private:
    std::vector<AudioEvent> events_;
};

}  // namespace stage
