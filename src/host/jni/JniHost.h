#pragma once
// The app's host when it is a Java activity: each HostActivity call is a call of a static method
// of the host class, looked up by name and signature at the call. A method the class lacks (or
// has with another signature) makes the call do nothing: the lookup's exception is cleared and
// the call reports false. Any thread may call; a thread the JVM does not know is attached first.

#include <jni.h>

#include <mutex>
#include <optional>
#include <string>

#include "app/bridge/HostActivity.h"

namespace host::jni {

class JniHost : public HostActivity {
  public:
    // `className` in JNI form ("org/kiraru/alarm/HostActivity"). With `env` the class is looked
    // up at once, on the thread loading the library, whose class loader knows the app's classes
    // (a native thread attached later sees only the system class loader); while it is not found
    // every call tries again.
    JniHost(JavaVM* vm, std::string className, JNIEnv* env = nullptr);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    // Calls go to `hostClass` from now on (a host that registers itself, or a test swapping in
    // a class that lacks a method). Null goes back to looking the class up by name.
    void setHostClass(JNIEnv* env, jclass hostClass);

    bool cancelLocalNotification() override;
    bool showLocalNotification(const std::string& message, int delaySeconds, int id,
                               const std::string& soundPath) override;
    std::optional<std::string> getVersionNo() override;
    bool C2JavaEvent() override;
    bool postTweet(const std::string& text, const std::string& path) override;
    bool line(const std::string& text, const std::string& path) override;
    bool facebook(const std::string& text, const std::string& path) override;
    bool saveGallery(const std::string& text, const std::string& path) override;

  private:
    struct Call {
        JNIEnv* env = nullptr;
        jclass cls = nullptr;
        jmethodID method = nullptr;
    };
    // The thread's env, the host class and the static method; nullopt (nothing pending) when
    // any of them is missing.
    std::optional<Call> lookup(const char* name, const char* signature);
    bool callShare(const char* name, const std::string& text, const std::string& path);
    // After a call: a Java exception thrown by the host method is logged and cleared, never left
    // for the caller's JNI use.
    void finishCall(JNIEnv* env, const char* name);

    JavaVM* vm_;
    std::string className_;
    std::mutex mutex_;
    jclass class_ = nullptr;  // global reference
};

}  // namespace host::jni
