#pragma once
// What every kiraru-ctl command works with: the folders, the clock and random
// generator (already fixed / seeded from --now / --seed), the saved settings
// (opened on first use), a recorder standing in for the sound device, and the
// output streams. Commands print JSON to `out`, messages to `err`, and return
// an exit code: kOk, kFailure or kUsage.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioRecorder.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "engine/system/Random.h"

namespace kiraru::json {
class Writer;
}

namespace ctl {

inline constexpr int kOk = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;

struct Context {
    std::string dataDir;   // resolved: --data-dir, KIRARU_DATA_DIR, XDG, ~/.local/share/kiraru
    std::string assetDir;  // --assets, KIRARU_ASSETS, or the build's asset tree
    stage::Clock& clock;
    stage::Random& random;
    stage::AudioRecorder audio;  // also AudioOutput::current() while the tool runs
    std::ostream& out;
    std::ostream& err;

    Context(stage::Clock& c, stage::Random& r, std::ostream& o, std::ostream& e)
        : clock(c), random(r), out(o), err(e) {}
    ~Context();

    // The saved settings in dataDir, opened (and made current) on first call.
    // Null only when the folder cannot hold a database; a message is then
    // printed and the caller should return kFailure.
    stage::SettingsStore* store();

    // Writes the finished JSON document and a newline to `out`; returns kOk.
    int print(const kiraru::json::Writer& json);
    // One-line message to `err` ("kiraru-ctl: ..."); return the given code.
    int usageError(const std::string& message);
    int failure(const std::string& message);

    // The command's own name and usage line, for usageError's hint.
    std::string commandName;
    std::string commandUsage;

  private:
    std::unique_ptr<stage::SettingsStore> store_;
};

}  // namespace ctl
