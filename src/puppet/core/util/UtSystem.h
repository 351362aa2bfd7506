#pragma once

namespace puppet {

class UtSystem {
  public:
    // Wall-clock milliseconds, ((seconds mod 1000000) + microseconds·1e-6)·1000.
    static long long getTimeMSec();
    // The user clock: the wall clock until it is set, then the time set last. The framework
    // updates it once per frame so every motion of a frame sees the same time.
    static long long getUserTimeMSec();
    static void setUserTimeMSec(long long t);
    static long long updateUserTimeMSec();
    static void resetUserTimeMSec();
    static bool isBigEndian() { return false; }
    [[noreturn]] static void exit(int status);

  private:
    static long long userTimeMSec;  // -1: not set
};

}  // namespace puppet
