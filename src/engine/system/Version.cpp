/*
 * Returns the version string the build defines; without it compilation stops.
 */
#include "engine/system/Version.h"

#ifndef KIRARU_VERSION_TEXT
#error "the build passes the project's version as KIRARU_VERSION_TEXT"
#endif

namespace stage {

const char* versionText() {
    return KIRARU_VERSION_TEXT;
}

}  // namespace stage
