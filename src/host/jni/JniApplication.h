#pragma once
// The application object of the native library under a Java host: created when the JVM loads
// the library, it opens the saved settings, installs the JNI host as the app's host and routes
// the picked-picture call back to the main-thread queue. The host runs that queue on its main
// thread (runMainThreadQueue); there is no window or frame loop here.

#include <jni.h>

#include <memory>
#include <string>

#include "engine/storage/SettingsStore.h"
#include "engine/system/MainThreadQueue.h"
#include "host/jni/JniHost.h"
#include "host/jni/PickedPicture.h"

namespace host::jni {

class JniApplication {
  public:
    // `hostClass` with dots ("org.kiraru.alarm.HostActivity"). The data folder is the user's
    // default ($KIRARU_DATA_DIR, else the XDG data folder).
    JniApplication(JavaVM* vm, JNIEnv* env, const std::string& hostClass);
    ~JniApplication();
    JniApplication(const JniApplication&) = delete;
    JniApplication& operator=(const JniApplication&) = delete;

    JniHost& host() { return host_; }
    stage::MainThreadQueue& mainThreadQueue() { return queue_; }
    PickedPicture& pickedPicture() { return picked_; }
    const std::string& dataDir() const { return dataDir_; }

    // The one instance while the library is loaded (JNI_OnLoad to JNI_OnUnload), else null.
    static JniApplication* current();
    static void setCurrent(std::unique_ptr<JniApplication> app);

  private:
    std::string dataDir_;
    std::unique_ptr<stage::SettingsStore> settings_;
    JniHost host_;
    stage::MainThreadQueue queue_;
    PickedPicture picked_;
};

}  // namespace host::jni
