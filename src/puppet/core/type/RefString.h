#pragma once

namespace puppet {

// A view of `length` bytes in a foreign buffer; never owns them.
struct RefString {
    const char* ptr = nullptr;
    int length = 0;

    RefString() = default;
    RefString(const char* p, int len) : ptr(p), length(len) {}
};

}  // namespace puppet
