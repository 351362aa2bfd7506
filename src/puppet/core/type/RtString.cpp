/*
 * Manages the bytes behind a string value: init copies, adopts or borrows a buffer, and the owned
 * flag decides whether release frees it. The hash is computed on first request and cached, so code
 * that changes the bytes must also reset hashKnown. Copies get their own buffer, while moves hand
 * the buffer over and leave the source cleared.
 */
#include "puppet/core/type/RtString.h"

#include <cstring>
#include <new>
#include <utility>

#include "puppet/core/memory/UtMemory.h"

namespace puppet {

int RtString::instanceCounter = 0;

int RtString::hashOf(const char* bytes, int length) {
    uint32_t h = 0;
    // Unsigned arithmetic makes overflow wrap instead of being undefined. For "ab" the steps are
    // 98, then 31 · 98 + 97 = 3135.
    for (int i = length - 1; i >= 0; --i) h = 31u * h + static_cast<unsigned char>(bytes[i]);
    return static_cast<int>(h);
}

RtString::RtString(const char* text, MemoryParam* mem) {
    init(text, text ? static_cast<int>(std::strlen(text)) : 0, COPY, mem);
}

RtString::RtString(const RefString& ref, MemoryParam* mem) {
    init(ref.ptr, ref.length, COPY, mem);
}

RtString::RtString(const RtString& other) {
    if (other.bytes) init(other.bytes, other.len, COPY, nullptr);
}

RtString::RtString(const RtString& other, MemoryParam* mem) {
    if (other.bytes) init(other.bytes, other.len, COPY, mem);
}

RtString& RtString::operator=(const RtString& other) {
    if (this == &other) return *this;
    // The copy is made before the old bytes are released, so a failed allocation throws with this
    // string unchanged.
    RtString copy(other, memory);
    *this = std::move(copy);
    return *this;
}

RtString& RtString::operator=(RtString&& other) noexcept {
    if (this == &other) return *this;
    release();
    bytes = other.bytes;
    len = other.len;
    hash = other.hash;
    hashKnown = other.hashKnown;
    owned = other.owned;
    memory = other.memory;
    // The source must let go of the buffer before clear() runs, or its release would free the
    // bytes just taken over.
    other.bytes = nullptr;
    other.owned = false;
    other.clear();
    return *this;
}

void RtString::init(const char* src, int length, Mode mode, MemoryParam* mem) {
    instanceNo = ++instanceCounter;
    memory = mem;
    if (!src || length < 0) {
        clear();
        return;
    }
    len = length;
    if (mode == COPY) {
        // One extra byte holds the closing zero that c_str() callers rely on.
        bytes = static_cast<char*>(UtMemory::malloc_exe(mem, static_cast<size_t>(length) + 1));
        if (!bytes) throw std::bad_alloc();
        if (length) std::memcpy(bytes, src, static_cast<size_t>(length));
        bytes[length] = 0;
        owned = true;
    } else {
        bytes = const_cast<char*>(src);
        owned = mode == ADOPT;
    }
}

void RtString::release() {
    if (owned) UtMemory::free_exe(bytes);
    bytes = nullptr;
    owned = false;
}

void RtString::clear() {
    release();
    len = 0;
    hash = -1;
    hashKnown = true;
}

int RtString::getHashcode() const {
    if (!hashKnown) {
        hash = bytes ? hashOf(bytes, len) : -1;
        hashKnown = true;
    }
    return hash;
}

bool RtString::equals(const char* other, int length) const {
    // Length 0 returns before memcmp, since bytes may be null then.
    return len == length && (len == 0 || std::memcmp(bytes, other, static_cast<size_t>(len)) == 0);
}

bool RtString::operator==(const RtString& other) const {
    // The cached hashes reject most unequal strings of the same length without touching their
    // bytes.
    if (len != other.len || getHashcode() != other.getHashcode()) return false;
    return len == 0 || std::memcmp(bytes, other.bytes, static_cast<size_t>(len)) == 0;
}

bool RtString::operator<(const RtString& other) const {
    // The order stops at the first zero byte, whatever the length says, so a borrowed text needs a
    // closing zero to be compared here.
    return std::strcmp(c_str(), other.c_str()) < 0;
}

bool RtString::operator>(const RtString& other) const {
    return std::strcmp(c_str(), other.c_str()) > 0;
}

}  // namespace puppet
