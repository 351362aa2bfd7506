// Any bytes as settings.db: the store opens (as it was, kept aside, or in
// memory), reads and writes without crashing.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/storage/SettingsStore.h"
#include "engine/system/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process id in the name keeps parallel fuzzing processes from deleting each other's
    // directory.
    static const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                             ("kiraru-fuzz-settings-" + std::to_string(getpid()));
    // A static initialiser runs once, so the silent log sink is installed on the first input and
    // stays.
    static const bool quiet = [] {
        stage::setLogSink([](stage::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    // Clearing the whole directory, not just settings.db, keeps anything an earlier input left
    // beside it out of this run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "settings.db").string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    auto store = stage::SettingsStore::open(path);
    for (const auto& e : store->entries()) (void)store->getString(e.key);
    store->setInt("lv_001", 3);
    // Whatever the bytes were, a value just written must read back; a mismatch traps, which the
    // fuzzer records as a crash.
    if (store->getInt("lv_001") != 3) __builtin_trap();
    return 0;
}
