#pragma once
// The picture the user last picked through the host's picker, kept on the main thread until a
// screen that shows pictures takes it. Main thread only.

#include <string>

namespace host::jni {

class PickedPicture {
  public:
    void receive(const std::string& path);
    const std::string& path() const { return path_; }
    // How many pictures arrived so far.
    int count() const { return count_; }

  private:
    std::string path_;
    int count_ = 0;
};

}  // namespace host::jni
