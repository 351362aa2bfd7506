/*
 * Lets a test see which OpenGL calls were made: constructing a recorder switches counting on,
 * note() fills the counters the readers look at, and destruction switches it off again.
 */
#pragma once

#include <map>
#include <string>

namespace puppet::test {

// Count is not a kind but the size of byKind, so it must stay last.
enum class GlCall { Draw, State, Uniform, Attribute, Query, Object, Count };

// Counts OpenGL calls by name and kind while it lives (one at a time).
class GlRecorder {
  public:
    GlRecorder() { active = this; }
    ~GlRecorder() { active = nullptr; }
    GlRecorder(const GlRecorder&) = delete;
    GlRecorder& operator=(const GlRecorder&) = delete;

    int count(const std::string& name) const {
        // find() instead of operator[] keeps the method const and adds no entry for a name that
        // was not called.
        auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    }
    int kind(GlCall k) const { return byKind[int(k)]; }
    int total() const {
        int n = 0;
        for (int v : byKind) n += v;
        return n;
    }
    void reset() {
        calls.clear();
        for (int& v : byKind) v = 0;
    }

    void note(const char* name, GlCall kind);
    static GlRecorder* active;

    std::map<std::string, int> calls;
    int byKind[int(GlCall::Count)] = {};
};

}  // namespace puppet::test
