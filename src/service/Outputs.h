#pragma once
// What the alarm service rings through: a desktop notification and a sound. The real ones are
// in service/desktop (libnotify, SDL2_mixer); tests may put a recorder beside them.

#include <cstdint>
#include <string>

namespace service {

struct Alert {
    std::string body;     // plain text; the notifier escapes it if the server reads markup
    bool missed = false;  // quiet: normal urgency and no sound, instead of a critical alarm
    int id = 0;           // the spooled notification's id (for logs)
    std::int64_t fireAt = 0;
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    // False when no notification service took it (none running, the bus is gone).
    virtual bool show(const Alert& alert) = 0;
};

enum class SoundResult {
    Played,         // the notification's own sound
    PlayedDefault,  // its file was missing or broken: the default alarm sound instead
    NoDevice,       // no sound device could be opened: nothing played
};

class Player {
  public:
    virtual ~Player() = default;
    // Plays the asset at full volume, stopping any sound still playing; returns at once.
    virtual SoundResult play(const std::string& assetPath) = 0;
};

}  // namespace service
