// Feeds arbitrary bytes to the runtime's JSON reader and walks whatever tree comes back: no
// input may crash it, hang it or make it read outside its buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "puppet/core/Puppet.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"
#include "puppet/core/util/UtDebug.h"

namespace {

void quiet(const char*, void*) {}

void walk(puppet::Value& v, int depth, int& budget) {
    if (--budget < 0) return;
    v.toInt(0);
    v.toDouble(0);
    v.toBoolean(false);
    v.isStatic();
    if (v.isMap()) {
        puppet::RtVector<puppet::RtString>& keys = v.getKeys();
        for (int i = 0; i < keys.size() && budget > 0; ++i) walk(v[keys[i]], depth + 1, budget);
        v["missing-key"].isNull();
        v[0].isError();
    } else if (v.isArray()) {
        for (int i = 0; i < v.size() && budget > 0; ++i) walk(v[i], depth + 1, budget);
        v[v.size()].isError();
        v["k"].isError();
    } else {
        v.c_str();
        v[0].isError();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        puppet::UtDebug::setSink(quiet, nullptr);
        puppet::Puppet::init(nullptr);
        return true;
    }();
    (void)started;
    // An exact-size copy, so any read past the end is caught.
    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    if (size) std::memcpy(buffer.get(), data, size);
    std::unique_ptr<puppet::Json> json(
        puppet::Json::parseFromBytes(buffer.get(), static_cast<int>(size), 0));
    if (json) {
        int budget = 100000;
        walk(json->getRoot(), 0, budget);
        if (json->getRoot().size() < 50) json->getRoot().toString();
        // Reparse into the same reader: the old tree must go cleanly.
        json->parseBytes(buffer.get(), static_cast<int>(size / 2), 0);
    }
    return 0;
}
