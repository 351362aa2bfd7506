/*
 * Ties native threads to the JVM and carries strings across as UTF-16. When attachedEnv attaches a
 * thread it records the JVM in a thread-local, whose destructor detaches the thread as it ends.
 * The string functions clear the exception a failed JNI call leaves, so the caller can go on using
 * its JNIEnv.
 */
#include "host/jni/JniSupport.h"

#include <string_view>

#include "host/jni/Utf16.h"

namespace host::jni {

namespace {
// Detaches a thread this code attached, when the thread ends.
struct Attachment {
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm != nullptr) vm->DetachCurrentThread();
    }
};
thread_local Attachment t_attachment;
}  // namespace

JNIEnv* attachedEnv(JavaVM* vm) {
    if (vm == nullptr) return nullptr;
    void* env = nullptr;
    const jint got = vm->GetEnv(&env, JNI_VERSION_1_6);
    // A thread the JVM already knows leaves here before t_attachment is set, so this code never
    // detaches a thread it did not attach.
    if (got == JNI_OK) return static_cast<JNIEnv*>(env);
    if (got != JNI_EDETACHED) return nullptr;
    char name[] = "kiraru-native";
    JavaVMAttachArgs args{JNI_VERSION_1_6, name, nullptr};
    if (vm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK) return nullptr;
    t_attachment.vm = vm;
    return static_cast<JNIEnv*>(env);
}

jstring newJavaString(JNIEnv* env, const std::string& utf8) {
    const std::u16string utf16 = utf8ToUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring s = env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                               static_cast<jsize>(utf16.size()));
    if (s == nullptr) clearException(env);
    return s;
}

std::string copyJavaString(JNIEnv* env, jstring s) {
    if (s == nullptr) return {};
    const jsize length = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, nullptr);
    if (chars == nullptr) {
        clearException(env);
        return {};
    }
    // The view takes its length from GetStringLength because the characters need not be
    // zero-terminated. The conversion must finish before the release below ends the pointer's
    // validity.
    std::string out = utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length)));
    env->ReleaseStringChars(s, chars);
    return out;
}

bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

}  // namespace host::jni
