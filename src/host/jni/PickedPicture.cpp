/*
 * Keeps the latest path and counts arrivals, repeats included.
 */
#include "host/jni/PickedPicture.h"

namespace host::jni {

void PickedPicture::receive(const std::string& path) {
    path_ = path;
    ++count_;
}

}  // namespace host::jni
