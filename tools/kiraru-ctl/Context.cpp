/*
 * Opens the saved settings on first use, makes them current for code that looks them up globally,
 * and writes a command's output and messages.
 */
#include "Context.h"

#include <ostream>

#include "Json.h"
#include "engine/audio/AudioOutput.h"
#include "engine/storage/DataDir.h"

namespace ctl {

Context::~Context() {
    // Clears the global pointers only if they still point here, and does so before the members
    // they refer to are destroyed.
    if (stage::SettingsStore::current() == store_.get()) stage::SettingsStore::setCurrent(nullptr);
    if (stage::AudioOutput::current() == &audio) stage::AudioOutput::setCurrent(nullptr);
}

stage::SettingsStore* Context::store() {
    if (!store_) {
        store_ = stage::SettingsStore::open(stage::settingsPath(dataDir));
        // A memory-only store would lose every change when the tool ends, so it counts as a
        // failure. Resetting it lets a later call try again.
        if (store_->openResult() == stage::SettingsStore::OpenResult::MemoryOnly) {
            failure("cannot use the saved settings in " + dataDir);
            store_.reset();
            return nullptr;
        }
        stage::SettingsStore::setCurrent(store_.get());
    }
    return store_.get();
}

int Context::print(const kiraru::json::Writer& json) {
    out << json.str() << '\n';
    out.flush();
    return kOk;
}

int Context::usageError(const std::string& message) {
    err << "kiraru-ctl: " << message << '\n';
    if (!commandName.empty())
        err << "usage: kiraru-ctl " << commandName << ' ' << commandUsage << '\n';
    err << "Try 'kiraru-ctl --help'.\n";
    return kUsage;
}

int Context::failure(const std::string& message) {
    err << "kiraru-ctl: " << message << '\n';
    return kFailure;
}

}  // namespace ctl
