#pragma once
// Shared set-up for the rule tests of the screens: a fresh in-memory store, a pinned clock, a
// seeded generator, a recording audio output, and a time zone chosen per test.

#include <stdlib.h>
#include <time.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "engine/system/Random.h"

// Sets TZ for the lifetime of the object and restores the previous value.
class TzScope {
  public:
    explicit TzScope(const char* zone) {
        if (const char* old = ::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TzScope() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TzScope(const TzScope&) = delete;
    TzScope& operator=(const TzScope&) = delete;

  private:
    std::optional<std::string> previous_;
};

// The zones every weekday and time-of-day case runs in: no offset, daylight saving time on
// either side of the equator, and a half-hour offset.
inline constexpr const char* kTestZones[] = {"UTC", "America/New_York", "Australia/Adelaide",
                                             "Asia/Kolkata"};

class SceneWorld {
  public:
    SceneWorld() : store(stage::SettingsStore::inMemory()) {
        stage::SettingsStore::setCurrent(store.get());
        stage::AudioOutput::setCurrent(&audio);
        stage::Random::shared().seed(12345);
        stage::Clock::shared().fix(1'790'000'000);
    }
    ~SceneWorld() {
        stage::SettingsStore::setCurrent(nullptr);
        stage::AudioOutput::setCurrent(nullptr);
        stage::Clock::shared().useReal();
    }
    SceneWorld(const SceneWorld&) = delete;
    SceneWorld& operator=(const SceneWorld&) = delete;

    stage::Clock& clock() { return stage::Clock::shared(); }
    std::int64_t now() { return clock().now(); }
    void at(std::int64_t t) { clock().fix(t); }
    // A local wall time in the current TZ.
    static std::int64_t local(int y, int mo, int d, int h, int mi, int s = 0) {
        return stage::Clock::fromLocal(y, mo, d, h, mi, s);
    }

    int i(const std::string& key, int def = 0) const { return store->getInt(key, def); }
    bool b(const std::string& key) const { return store->getBool(key, false); }
    void set(const std::string& key, int v) { store->setInt(key, v); }
    void setB(const std::string& key, bool v) { store->setBool(key, v); }
    void setS(const std::string& key, const std::string& v) { store->setString(key, v); }

    // Voices of character 1 (kiraru): ids 1.. with the given types, all unlocked at level 0.
    void voices(std::initializer_list<int> types) {
        int id = 0;
        for (int type : types) {
            ++id;
            set("kiraru_" + std::to_string(id) + "_mst_voice_type", type);
            set("kiraru_" + std::to_string(id) + "_mst_voice_lv", 0);
        }
        set("kiraru_last_voice_id", id);
    }

    std::unique_ptr<stage::SettingsStore> store;
    stage::AudioRecorder audio;
};
