#pragma once

namespace puppet {

class RtAllocator;

// Process-wide start and stop of the runtime, and its last error code. Calls must balance:
// only the first init starts the runtime and only the matching last dispose stops it.
class Puppet {
  public:
    // Error codes of getError().
    static constexpr unsigned ERROR_LOAD_FILE = 1001;
    static constexpr unsigned ERROR_FORMAT_VERSION = 2000;
    static constexpr unsigned ERROR_END_MARKER = 2001;

    // Null selects the process heap.
    static void init(RtAllocator* allocator = nullptr);
    static void dispose();

    static const char* getVersionStr() { return "1.0.0"; }
    static unsigned getVersionNo() { return 100000000; }
    static const char* getPlatformName() { return "Linux ES2"; }
    static bool getBuildOption_RANGE_CHECK_POINT() { return true; }
    static bool getBuildOption_AVATAR_OPTION_A() { return true; }

    static void setError(unsigned code) { lastError = code; }
    // The last code, which is then reset to 0.
    static unsigned getError();

    static int getClippingMaskBufferSize() { return clippingMaskBufferSize; }
    static void setClippingMaskBufferSize(int size) { clippingMaskBufferSize = size; }

    static int getInitCount() { return initCount; }
    static bool isInitialized() { return initCount > 0; }

  private:
    static int initCount;
    static bool flag_first_init;
    static unsigned lastError;
    static int clippingMaskBufferSize;
};

}  // namespace puppet
