// libkiraru_jni_test.so: the native side of org.kiraru.alarm.test.NativeTest. It links only
// libkiraru_jni.so, so it drives the very app parts (and their one host, settings and queue)
// that the Java host loaded.

#include <jni.h>

#include <thread>

#include "app/bridge/Link.h"
#include "app/bridge/LocalNotification.h"
#include "host/jni/JniApplication.h"
#include "host/jni/JniSupport.h"
#include "scenes/alarm/AlarmRecords.h"
#include "scenes/alarm/AlarmScene2.h"

using host::jni::copyJavaString;
using host::jni::JniApplication;
using host::jni::newJavaString;

extern "C" {

// Without its own, the JVM would find libkiraru_jni.so's JNI_OnLoad through this library's
// dependency and run it a second time.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
    return JNI_VERSION_1_6;
}

// The JVM finds these functions by name, so each must spell out the package, class and method of
// the Java declaration, and C linkage keeps the name unmangled. Renaming either side alone breaks
// the call at run time.
JNIEXPORT void JNICALL Java_org_kiraru_alarm_test_NativeTest_useHostClass(JNIEnv* env, jclass,
                                                                          jclass host) {
    // Without a current application the class is dropped silently.
    if (JniApplication* app = JniApplication::current()) app->host().setHostClass(env, host);
}

JNIEXPORT void JNICALL Java_org_kiraru_alarm_test_NativeTest_saveSchedule(JNIEnv* env, jclass,
                                                                          jint slot, jlong unixTime,
                                                                          jstring text, jint voice,
                                                                          jint count,
                                                                          jint interval) {
    ScheduleRecord r;
    r.time = unixTime;
    // Copied into a C++ string, so the record does not depend on a Java reference that ends with
    // this call.
    r.txt = copyJavaString(env, text);
    r.voice = voice;
    r.snoozCount = count;
    r.snoozInterval = interval;
    saveScheduleRecord(slot, r);
}

JNIEXPORT void JNICALL Java_org_kiraru_alarm_test_NativeTest_repost(JNIEnv*, jclass,
                                                                    jboolean onNativeThread) {
    // Both branches make the same call and differ only in the thread it runs on.
    if (onNativeThread) {
        // A std::thread starts out unknown to the JVM, so this covers posting from a thread that
        // has no JNIEnv yet. The join makes the call complete before Java goes on.
        std::thread([] { AlarmScene2::setAlermSchedule(false); }).join();
    } else {
        AlarmScene2::setAlermSchedule(false);
    }
}

JNIEXPORT jstring JNICALL Java_org_kiraru_alarm_test_NativeTest_versionNo(JNIEnv* env, jclass) {
    return newJavaString(env, LocalNotification::getVersionNo());
}

JNIEXPORT jboolean JNICALL Java_org_kiraru_alarm_test_NativeTest_post(JNIEnv* env, jclass,
                                                                      jstring text, jstring kind,
                                                                      jstring path) {
    // The C++ bool is turned into the JNI constants explicitly.
    return Link3Java::post(copyJavaString(env, text), copyJavaString(env, kind),
                           copyJavaString(env, path))
               ? JNI_TRUE
               : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_org_kiraru_alarm_test_NativeTest_pickPicture(JNIEnv*, jclass) {
    // Hands nothing back to Java; the picked picture is read through the two functions below.
    Link2Java::C2JavaEvent();
}

JNIEXPORT jstring JNICALL Java_org_kiraru_alarm_test_NativeTest_pickedPicture(JNIEnv* env, jclass) {
    JniApplication* app = JniApplication::current();
    // An empty path also stands for having no application; pickedCount tells the two apart.
    return newJavaString(env, app != nullptr ? app->pickedPicture().path() : std::string());
}

JNIEXPORT jint JNICALL Java_org_kiraru_alarm_test_NativeTest_pickedCount(JNIEnv*, jclass) {
    JniApplication* app = JniApplication::current();
    // -1 means there is no application, which a count of 0 could not show.
    return app != nullptr ? app->pickedPicture().count() : -1;
}

}  // extern "C"
