#include "host/jni/JniApplication.h"

#include <algorithm>

#include "app/bridge/HostActivity.h"
#include "app/bridge/Link.h"
#include "engine/storage/DataDir.h"

namespace host::jni {

namespace {
std::string jniClassName(std::string dotted) {
    std::replace(dotted.begin(), dotted.end(), '.', '/');
    return dotted;
}

std::unique_ptr<JniApplication> g_app;
}  // namespace

JniApplication::JniApplication(JavaVM* vm, JNIEnv* env, const std::string& hostClass)
    : dataDir_(stage::resolveDataDir()), host_(vm, jniClassName(hostClass), env) {
    stage::makeDirectories(dataDir_);
    settings_ = stage::SettingsStore::open(stage::settingsPath(dataDir_));
    stage::SettingsStore::setCurrent(settings_.get());
    setHostActivity(&host_);
    // The host reports a picked picture on a thread of its own; the picture is only touched on
    // the main thread.
    Link2Cpp::setReceiver(
        [this](const std::string& path) { queue_.post([this, path] { picked_.receive(path); }); });
}

JniApplication::~JniApplication() {
    Link2Cpp::setReceiver(nullptr);
    setHostActivity(nullptr);
    stage::SettingsStore::setCurrent(nullptr);
}

JniApplication* JniApplication::current() {
    return g_app.get();
}

void JniApplication::setCurrent(std::unique_ptr<JniApplication> app) {
    g_app = std::move(app);
}

}  // namespace host::jni
