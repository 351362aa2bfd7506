// What one host call costs under a Java host. Baseline: an empty static Java method called with
// a method id looked up once. Then the same call looking the method up each time, as the host
// calls do, and one showLocalNotification through JniHost (lookup, two strings converted through
// UTF-16 and released, the call).
#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/jni/JniHost.h"

namespace {

constexpr const char* kClass = "org/kiraru/alarm/bench/BenchHost";

struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass cls = nullptr;
};

Jvm& jvm() {
    static Jvm j = [] {
        Jvm out;
        std::string classPath = std::string("-Djava.class.path=") + BENCH_JAVA_CLASSES;
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{JNI_VERSION_1_6, 2, options, JNI_FALSE};
        void* env = nullptr;
        if (JNI_CreateJavaVM(&out.vm, &env, &args) != JNI_OK) {
            std::fprintf(stderr, "bench_jni: cannot create the JVM\n");
            std::exit(1);
        }
        out.env = static_cast<JNIEnv*>(env);
        jclass local = out.env->FindClass(kClass);
        if (local == nullptr) {
            std::fprintf(stderr, "bench_jni: %s not found in %s\n", kClass, BENCH_JAVA_CLASSES);
            std::exit(1);
        }
        out.cls = static_cast<jclass>(out.env->NewGlobalRef(local));
        out.env->DeleteLocalRef(local);
        return out;
    }();
    return j;
}

void BM_EmptyStaticCall(benchmark::State& state) {
    Jvm& j = jvm();
    jmethodID m = j.env->GetStaticMethodID(j.cls, "empty", "()V");
    for (auto _ : state) j.env->CallStaticVoidMethod(j.cls, m);
}
BENCHMARK(BM_EmptyStaticCall);

void BM_EmptyStaticCallLookedUpEachTime(benchmark::State& state) {
    Jvm& j = jvm();
    for (auto _ : state) {
        jmethodID m = j.env->GetStaticMethodID(j.cls, "empty", "()V");
        j.env->CallStaticVoidMethod(j.cls, m);
    }
}
BENCHMARK(BM_EmptyStaticCallLookedUpEachTime);

void BM_ShowLocalNotification(benchmark::State& state) {
    Jvm& j = jvm();
    host::jni::JniHost host(j.vm, kClass, j.env);
    const std::string message = "はいしゃ🦷 ９時です";
    const std::string sound = "characters/kiraru/sounds/kiraru_109.mp3";
    for (auto _ : state) {
        bool ok = host.showLocalNotification(message, 3600, 1, sound);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ShowLocalNotification);

}  // namespace
