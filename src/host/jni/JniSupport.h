#pragma once
// The small pieces every JNI call here needs: the calling thread's JNIEnv (attaching the thread
// first), local references that release themselves, and strings converted through UTF-16.

#include <jni.h>

#include <string>

namespace host::jni {

// The JNIEnv of the calling thread. A thread the JVM does not know yet is attached as a daemon
// (so it never keeps the JVM from exiting) and detached again when it ends. Null when the JVM
// refuses.
JNIEnv* attachedEnv(JavaVM* vm);

// Deletes the local reference when it goes out of scope, so a call from a long-lived native
// thread (whose local references are never freed otherwise) does not pile them up.
template <typename T>
class LocalRef {
  public:
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

  private:
    JNIEnv* env_;
    T ref_;
};

// A new Java string holding `utf8` (malformed bytes as U+FFFD). Null, with no exception left
// pending, when the JVM cannot allocate it.
jstring newJavaString(JNIEnv* env, const std::string& utf8);
// A copy of a Java string in UTF-8; the JVM's characters are released before returning. Null
// gives "".
std::string copyJavaString(JNIEnv* env, jstring s);

// Clears a pending exception; true when there was one.
bool clearException(JNIEnv* env);

}  // namespace host::jni
