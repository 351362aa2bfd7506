#pragma once

namespace puppet {

class UtFile {
  public:
    // The whole file in temporary memory (zero-terminated after *size bytes), or null unless
    // every byte was read.
    static char* loadFile(const char* path, int* size);
    static void releaseLoadBuffer(char* buffer);
};

}  // namespace puppet
