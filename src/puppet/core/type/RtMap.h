#pragma once

#include "puppet/core/type/RtVector.h"

namespace puppet {

template <typename K, typename V>
struct RtPair {
    K first;
    V second;
};

// Small map kept as pairs in insertion order; lookups search from the front.
template <typename K, typename V>
class RtMap {
  public:
    // A plain value type (no vtable); `new (memory) ...` allocates from a MemoryParam.
    static void* operator new(size_t size, MemoryParam* memory) {
        return RtObject::operator new(size, memory);
    }
    static void* operator new(size_t size) { return RtObject::operator new(size, nullptr); }
    static void operator delete(void* ptr) { RtObject::operator delete(ptr); }
    static void operator delete(void* ptr, MemoryParam* memory) {
        RtObject::operator delete(ptr, memory);
    }
    explicit RtMap(MemoryParam* memory) : pairs(memory) {}

    int size() const { return pairs.size(); }
    RtPair<K, V>* begin() { return pairs.begin(); }
    RtPair<K, V>* end() { return pairs.end(); }
    const RtPair<K, V>* begin() const { return pairs.begin(); }
    const RtPair<K, V>* end() const { return pairs.end(); }
    RtPair<K, V>& at(int i) { return pairs[i]; }

    // The index of `key`, or -1.
    int indexOf(const K& key) const {
        for (int i = 0; i < pairs.size(); ++i) {
            if (pairs[i].first == key) return i;
        }
        return -1;
    }
    V* find(const K& key) {
        int i = indexOf(key);
        return i < 0 ? nullptr : &pairs[i].second;
    }
    // The value of `key`; an absent key is appended with a zero value.
    V& operator[](const K& key) {
        int i = indexOf(key);
        if (i >= 0) return pairs[i].second;
        pairs.push_back(RtPair<K, V>{key, V()});
        return pairs.back().second;
    }
    // Appends without searching; the caller knows the key is new.
    V& appendNew(K&& key, const V& value) {
        return pairs.emplace_back(std::move(key), value).second;
    }
    // appendNew with the key built in place from `keyArgs`.
    template <typename... KeyArgs>
    V& appendNewKey(const V& value, KeyArgs&&... keyArgs) {
        return pairs
            .emplace_back_from([&] {
                return RtPair<K, V>{K(std::forward<KeyArgs>(keyArgs)...), value};
            })
            .second;
    }
    void clear() { pairs.clear(); }
    void prepare_capacity(int n) { pairs.prepare_capacity(n); }

  private:
    RtVector<RtPair<K, V>> pairs;
};

}  // namespace puppet
