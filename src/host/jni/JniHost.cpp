/*
 * Passes the app's requests to static methods of one Java class. Each request goes through
 * lookup(), which supplies the thread's env, the class and the method, then makes the call and
 * lets finishCall() deal with a Java exception. A false or empty result lets the app tell a
 * request that never reached Java; true says only that the method was called, even if it threw.
 * The class reference is shared between threads and kept under mutex_.
 */
#include "host/jni/JniHost.h"

#include "engine/system/Log.h"
#include "host/jni/JniSupport.h"

namespace host::jni {

namespace {
constexpr const char* kShareSignature = "(Ljava/lang/String;Ljava/lang/String;)V";
}  // namespace

JniHost::JniHost(JavaVM* vm, std::string className, JNIEnv* env)
    : vm_(vm), className_(std::move(className)) {
    // Without an env the class stays null and the first lookup() searches for it.
    if (env == nullptr) return;
    // During JNI_OnLoad, FindClass uses the loader of the class that loads the library. On a
    // thread attached from native code it uses the system loader, which may not know the host
    // class.
    LocalRef<jclass> found(env, env->FindClass(className_.c_str()));
    if (found) {
        class_ = static_cast<jclass>(env->NewGlobalRef(found.get()));
    } else {
        // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until
        // it is cleared.
        clearException(env);
        stage::logWarning("host: class %s not found; host calls do nothing until it is",
                          className_.c_str());
    }
}

JniHost::~JniHost() {
    if (class_ == nullptr) return;
    if (JNIEnv* env = attachedEnv(vm_)) env->DeleteGlobalRef(class_);
}

void JniHost::setHostClass(JNIEnv* env, jclass hostClass) {
    // A local reference ends with the Java call that passed it, so a global one is kept. Null
    // drops the class, and the next lookup() searches by name again.
    jclass next =
        hostClass != nullptr ? static_cast<jclass>(env->NewGlobalRef(hostClass)) : nullptr;
    jclass old = nullptr;
    {
        std::lock_guard lock(mutex_);
        old = class_;
        class_ = next;
    }
    if (old != nullptr) env->DeleteGlobalRef(old);
}

std::optional<JniHost::Call> JniHost::lookup(const char* name, const char* signature) {
    JNIEnv* env = attachedEnv(vm_);
    if (env == nullptr) return std::nullopt;
    jclass cls = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (class_ == nullptr) {
            LocalRef<jclass> found(env, env->FindClass(className_.c_str()));
            if (!found) {
                clearException(env);
                return std::nullopt;
            }
            // Kept for later calls from other threads, where a local reference would not be valid.
            class_ = static_cast<jclass>(env->NewGlobalRef(found.get()));
        }
        cls = class_;
    }
    // Name and signature must both match a static method; an instance method of the same name
    // counts as missing.
    jmethodID method = env->GetStaticMethodID(cls, name, signature);
    if (method == nullptr) {
        clearException(env);  // NoSuchMethodError: the host has no such method
        return std::nullopt;
    }
    // The env belongs to the calling thread, so a Call is used at once and not stored or handed to
    // another thread.
    return Call{env, cls, method};
}

void JniHost::finishCall(JNIEnv* env, const char* name) {
    // A pending exception would upset the next JNI call or surface in Java once the native code
    // returns.
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();  // prints and clears
    clearException(env);
    stage::logWarning("host: %s threw", name);
}

bool JniHost::cancelLocalNotification() {
    auto call = lookup("cancelLocalNotification", "()V");
    if (!call) return false;
    call->env->CallStaticVoidMethod(call->cls, call->method);
    finishCall(call->env, "cancelLocalNotification");
    return true;
}

bool JniHost::showLocalNotification(const std::string& message, int delaySeconds, int id,
                                    const std::string& soundPath) {
    auto call = lookup("showLocalNotification", "(Ljava/lang/String;IILjava/lang/String;)V");
    if (!call) return false;
    JNIEnv* env = call->env;
    LocalRef<jstring> jmessage(env, newJavaString(env, message));
    LocalRef<jstring> jsound(env, newJavaString(env, soundPath));
    // Without both strings Java is not called, and the caller gets the same false as for a missing
    // method.
    if (!jmessage || !jsound) return false;
    env->CallStaticVoidMethod(call->cls, call->method, jmessage.get(),
                              static_cast<jint>(delaySeconds), static_cast<jint>(id), jsound.get());
    finishCall(env, "showLocalNotification");
    return true;
}

std::optional<std::string> JniHost::getVersionNo() {
    auto call = lookup("getVersionNo", "()Ljava/lang/String;");
    if (!call) return std::nullopt;
    JNIEnv* env = call->env;
    LocalRef<jobject> result(env, env->CallStaticObjectMethod(call->cls, call->method));
    // After an exception the result means nothing, so this is checked before the string is read.
    if (env->ExceptionCheck()) {
        finishCall(env, "getVersionNo");
        return std::nullopt;
    }
    // The cast holds because the signature looked up above returns a String.
    return copyJavaString(env, static_cast<jstring>(result.get()));
}

bool JniHost::C2JavaEvent() {
    auto call = lookup("C2JavaEvent", "()V");
    if (!call) return false;
    call->env->CallStaticVoidMethod(call->cls, call->method);
    finishCall(call->env, "C2JavaEvent");
    return true;
}

// The share methods differ only in name: each takes the text, then the path, and returns nothing,
// so whether the sharing itself worked is not known here.
bool JniHost::callShare(const char* name, const std::string& text, const std::string& path) {
    auto call = lookup(name, kShareSignature);
    if (!call) return false;
    JNIEnv* env = call->env;
    LocalRef<jstring> jtext(env, newJavaString(env, text));
    LocalRef<jstring> jpath(env, newJavaString(env, path));
    if (!jtext || !jpath) return false;
    env->CallStaticVoidMethod(call->cls, call->method, jtext.get(), jpath.get());
    finishCall(env, name);
    return true;
}

bool JniHost::postTweet(const std::string& text, const std::string& path) {
    return callShare("postTweet", text, path);
}
bool JniHost::line(const std::string& text, const std::string& path) {
    return callShare("line", text, path);
}
bool JniHost::facebook(const std::string& text, const std::string& path) {
    return callShare("facebook", text, path);
}
bool JniHost::saveGallery(const std::string& text, const std::string& path) {
    return callShare("saveGallery", text, path);
}

}  // namespace host::jni
