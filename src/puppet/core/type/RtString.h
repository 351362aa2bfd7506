#pragma once

#include <cstddef>
#include <cstdint>

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RefString.h"

namespace puppet {

class MemoryParam;

// Byte string with its length and hash. The bytes are copied (zero-terminated) into the given
// memory unless the string is told to adopt a buffer or to borrow a constant one.
class RtString {
  public:
    // Strings are plain values (no vtable); `new (memory) RtString(...)` still allocates from a
    // MemoryParam and `delete` frees through the block's page header.
    static void* operator new(size_t size, MemoryParam* memory) {
        return RtObject::operator new(size, memory);
    }
    static void* operator new(size_t size) { return RtObject::operator new(size, nullptr); }
    static void operator delete(void* ptr) { RtObject::operator delete(ptr); }
    static void operator delete(void* ptr, MemoryParam* memory) {
        RtObject::operator delete(ptr, memory);
    }

    enum Mode {
        COPY,    // copy the bytes
        ADOPT,   // take over a zero-terminated buffer from UtMemory::malloc_exe
        BORROW,  // point at bytes that outlive the string (constant texts); never freed
    };

    RtString() = default;
    RtString(const char* text, MemoryParam* memory = nullptr);  // NOLINT: texts convert freely
    RtString(const char* src, int length, Mode mode = COPY, MemoryParam* mem = nullptr) {
        if (mode == BORROW && src && length >= 0) {  // the common case of parsed documents
            bytes = const_cast<char*>(src);
            len = length;
            instanceNo = ++instanceCounter;
            memory = mem;
        } else {
            init(src, length, mode, mem);
        }
    }
    RtString(const RefString& ref, MemoryParam* memory = nullptr);
    // Copies go to the temporary memory, which lives as long as the runtime.
    RtString(const RtString& other);
    RtString(const RtString& other, MemoryParam* memory);
    // Moves and destruction are inline: parsed documents move many borrowed strings.
    RtString(RtString&& other) noexcept
        : bytes(other.bytes),
          len(other.len),
          hash(other.hash),
          hashKnown(other.hashKnown),
          owned(other.owned),
          instanceNo(other.instanceNo),
          memory(other.memory) {
        other.bytes = nullptr;
        other.owned = false;
        other.len = 0;
        other.hash = -1;
        other.hashKnown = true;
    }
    RtString& operator=(const RtString& other);
    RtString& operator=(RtString&& other) noexcept;
    ~RtString() {
        if (owned) release();
    }

    const char* c_str() const { return bytes ? bytes : ""; }
    int length() const { return len; }
    bool empty() const { return len == 0; }
    // h = 31·h + byte over the bytes from the last to the first; -1 for a cleared string.
    int getHashcode() const;
    int getInstanceNo() const { return instanceNo; }
    static int hashOf(const char* bytes, int length);

    // Back to the cleared state (no bytes, hash -1).
    void clear();

    bool operator==(const RtString& other) const;
    bool operator!=(const RtString& other) const { return !(*this == other); }
    bool operator<(const RtString& other) const;
    bool operator>(const RtString& other) const;
    bool equals(const char* bytes, int length) const;

  private:
    void init(const char* src, int length, Mode mode, MemoryParam* memory);
    void release();

    static int instanceCounter;

    char* bytes = nullptr;
    int len = 0;
    mutable int hash = -1;
    mutable bool hashKnown = false;
    bool owned = false;
    int instanceNo = 0;
    MemoryParam* memory = nullptr;
};

}  // namespace puppet
