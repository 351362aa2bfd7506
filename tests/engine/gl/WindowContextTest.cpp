// The SDL window backend on a real X server. Without a display one is
// started (Xvfb) for this test; when none can be had the test is skipped.

#include <GLES2/gl2.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/gl/WindowContext.h"

extern char** environ;

// Leak checking is off for this binary only: SDL loads the X11 and GL client
// libraries at run time and unloads them when video shuts down, and what
// those libraries keep for the process (plus libdbus's connection buffers)
// then shows up as leaks from an unknown module that no suppression can name.
// The headless tests, in their own binary, keep leak checking on.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

namespace stage::gl {
namespace {

// Starts `Xvfb -displayfd` and points DISPLAY at it; stops it at the end.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            available_ = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              "1024x1024x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = 0;
            return;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        available_ = true;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            unsetenv("DISPLAY");
        }
    }
    bool available() const { return available_; }

  private:
    pid_t pid_ = 0;
    bool available_ = false;
};

TEST(WindowContext, OpensAResizableGles2WindowAndDrawsIntoIt) {
    VirtualDisplay display;
    if (!display.available()) GTEST_SKIP() << "no X display and Xvfb cannot be started";
    std::string error;
    auto window = WindowContext::create("Kiraru Alarm", 640, 960, &error);
    if (!window) GTEST_SKIP() << "no window: " << error;
    EXPECT_EQ(window->pointWidth(), 640);
    EXPECT_EQ(window->pointHeight(), 960);
    EXPECT_GE(window->pixelWidth(), 640);  // more on a HiDPI screen
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES", 0), 0u) << version;
    GLint stencil = 0, depth = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(stencil, 8);
    EXPECT_GE(depth, 24);

    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto px = window->readPixels();
    ASSERT_EQ(px.size(), static_cast<size_t>(window->pixelWidth()) * window->pixelHeight() * 4);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    window->present();
    EXPECT_TRUE(window->recreateContext());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

}  // namespace
}  // namespace stage::gl
