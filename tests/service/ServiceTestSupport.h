#pragma once
// Shared by the alarm service's tests: temporary folders, WAV fixtures whose loudness tells
// which one played, reading what SDL's disk audio driver wrote, and recorders that stand
// beside the real notifier and player.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "service/Outputs.h"
#include "support/TempDir.h"

namespace servicetest {

using kiraru::test::TempDir;

// A mono 16-bit 44.1 kHz WAV of a square wave at +-amplitude: the mixer passes it on at full
// volume unchanged, so the loudest sample of the output names the file that played.
inline void writeSquareWav(const std::filesystem::path& path, int16_t amplitude, double seconds) {
    std::filesystem::create_directories(path.parent_path());
    const uint32_t rate = 44100;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = (i / 50) % 2 == 0 ? amplitude : static_cast<int16_t>(-amplitude);
        u16(static_cast<uint16_t>(v));
    }
}

// The loudest sample SDL's disk driver wrote (signed 16-bit output); 0 for no file.
inline int peakOfDiskAudio(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t v;
        std::memcpy(&v, bytes.data() + i, 2);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

struct RecordingNotifier final : service::Notifier {
    bool available = true;
    std::vector<service::Alert> shown;
    bool show(const service::Alert& alert) override {
        if (!available) return false;
        shown.push_back(alert);
        return true;
    }
};

struct RecordingPlayer final : service::Player {
    service::SoundResult answer = service::SoundResult::Played;
    std::vector<std::string> played;
    service::SoundResult play(const std::string& assetPath) override {
        if (answer != service::SoundResult::NoDevice) played.push_back(assetPath);
        return answer;
    }
};

// Makes `runtime` ($XDG_RUNTIME_DIR) look as a running systemd user manager leaves it: its
// private socket. True when the socket could be made.
inline bool pretendSystemdUserSession(const std::string& runtime) {
    std::filesystem::create_directories(runtime + "/systemd");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = runtime + "/systemd/private";
    if (s < 0 || path.size() >= sizeof addr.sun_path) return false;
    std::strcpy(addr.sun_path, path.c_str());
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return bound;
}

}  // namespace servicetest
