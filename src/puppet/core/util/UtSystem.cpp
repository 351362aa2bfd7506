/*
 * Supplies wall-clock milliseconds and a user clock that can be held at one value, with -1 marking
 * it as following the wall clock.
 */
#include "puppet/core/util/UtSystem.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>

namespace puppet {

long long UtSystem::userTimeMSec = -1;

long long UtSystem::getTimeMSec() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    // The modulo makes the clock start again from 0 every 1000000 seconds, about 11.6 days, so a
    // later reading can be smaller than an earlier one.
    double seconds = static_cast<double>(tv.tv_sec % 1000000) + tv.tv_usec * 1e-6;
    return static_cast<long long>(seconds * 1000);
}

long long UtSystem::getUserTimeMSec() {
    return userTimeMSec < 0 ? getTimeMSec() : userTimeMSec;
}

void UtSystem::setUserTimeMSec(long long t) {
    userTimeMSec = t;
}

long long UtSystem::updateUserTimeMSec() {
    return userTimeMSec = getTimeMSec();
}

void UtSystem::resetUserTimeMSec() {
    userTimeMSec = -1;
}

void UtSystem::exit(int status) {
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace puppet
