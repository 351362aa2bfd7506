/*
 * Reads a whole file into one runtime allocation that the caller gives back through
 * releaseLoadBuffer. Any failure yields null and a size of 0.
 */
#include "puppet/core/util/UtFile.h"

#include <cstdio>

#include "puppet/core/memory/UtMemory.h"

namespace puppet {

char* UtFile::loadFile(const char* path, int* size) {
    if (size) *size = 0;
    if (!path) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    char* buffer = nullptr;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    // The bound keeps the length within the int that *size reports; a failed seek leaves it at -1
    // and is rejected here too.
    if (length >= 0 && length < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0) {
        buffer = static_cast<char*>(UtMemory::malloc_exe(nullptr, size_t(length) + 1));
        if (buffer && std::fread(buffer, 1, size_t(length), f) != size_t(length)) {
            UtMemory::free_exe(buffer);
            buffer = nullptr;
        }
    }
    std::fclose(f);
    if (!buffer) return nullptr;
    buffer[length] = 0;
    if (size) *size = static_cast<int>(length);
    return buffer;
}

void UtFile::releaseLoadBuffer(char* buffer) {
    UtMemory::free_exe(buffer);
}

}  // namespace puppet
