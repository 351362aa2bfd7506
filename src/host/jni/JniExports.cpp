// The library's JNI surface: the load and unload entries, and the native methods of the host
// class, whose exported names the build derives from the class name (KIRARU_JNI_HOST_CLASS).

#include <jni.h>

#include <memory>

#include "app/bridge/Link.h"
#include "engine/system/Log.h"
#include "host/jni/JniApplication.h"
#include "host/jni/JniSupport.h"

#ifndef KIRARU_JNI_HOST_CLASS
#error "the build names the host class (KIRARU_JNI_HOST_CLASS, KIRARU_JNI_HOST_MANGLED)"
#endif

// Two steps, so the class macro is expanded before it is pasted.
#define KIRARU_JNI_PASTE(mangled, method) Java_##mangled##_##method
#define KIRARU_JNI_NAME(mangled, method) KIRARU_JNI_PASTE(mangled, method)
#define KIRARU_JNI_HOST_METHOD(method) KIRARU_JNI_NAME(KIRARU_JNI_HOST_MANGLED, method)

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    if (host::jni::JniApplication::current() != nullptr) return JNI_VERSION_1_6;
    host::jni::JniApplication::setCurrent(std::make_unique<host::jni::JniApplication>(
        vm, static_cast<JNIEnv*>(env), KIRARU_JNI_HOST_CLASS));
    stage::logDebug("kiraru: application created for host class %s", KIRARU_JNI_HOST_CLASS);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    host::jni::JniApplication::setCurrent(nullptr);
}

// The host's one call back: the path of the picture the user picked. Any thread; the path is
// copied and the Java string released before anything else happens.
JNIEXPORT void JNICALL KIRARU_JNI_HOST_METHOD(Java2CEvent)(JNIEnv* env, jobject, jstring path) {
    const std::string copy = host::jni::copyJavaString(env, path);
    env->DeleteLocalRef(path);
    Link2Cpp::Java2CEvent(copy);
}

// Runs the work queued for the main thread; the host calls it on its main thread. Returns how
// many tasks ran.
JNIEXPORT jint JNICALL KIRARU_JNI_HOST_METHOD(runMainThreadQueue)(JNIEnv*, jobject) {
    host::jni::JniApplication* app = host::jni::JniApplication::current();
    if (app == nullptr) return 0;
    return static_cast<jint>(app->mainThreadQueue().runPending());
}

}  // extern "C"
