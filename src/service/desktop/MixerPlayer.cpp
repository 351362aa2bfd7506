/*
 * Plays one sound at a time on a single mixer channel and keeps the audio device open only around
 * it. play() opens the device, releases the previous chunk, then tries the asked file, the default
 * sound and a generated beep in turn. Nothing here reacts to the end of a sound by itself: poll()
 * has to be called until it finds the channel silent and closes the device. open_ therefore serves
 * both as the device state and as the answer of busy().
 */
#include "service/desktop/MixerPlayer.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/system/AssetFiles.h"
#include "service/ServiceLog.h"

namespace service {

namespace {
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChannel = 0;  // one sound at a time
}  // namespace

MixerPlayer::MixerPlayer() {
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
}

MixerPlayer::~MixerPlayer() {
    closeDevice();
    Mix_Quit();
}

// failing_ limits the log to one line per outage: it is set by the first failure and cleared by
// the next successful open, which logs the recovery.
bool MixerPlayer::openDevice() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!failing_) {
            logProblem(
                "no sound device (%s); ringing without sound, trying again at the next "
                "alarm",
                SDL_GetError());
            failing_ = true;
        }
        return false;
    }
    // No format changes allowed: SDL converts, so the mix below is in exactly this format.
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, 2048, nullptr, 0) != 0) {
        if (!failing_) {
            logProblem(
                "no sound device (%s); ringing without sound, trying again at the next "
                "alarm",
                Mix_GetError());
            failing_ = true;
        }
        // SDL counts subsystem starts, so the one made above is given back here; closeDevice()
        // does nothing while open_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    if (failing_) logInfo("sound device available again");
    failing_ = false;
    Mix_AllocateChannels(1);
    Mix_Volume(kChannel, MIX_MAX_VOLUME);
    open_ = true;
    return true;
}

void MixerPlayer::closeDevice() {
    if (!open_) return;
    // Playback stops before the chunk is freed, because the mixer reads its samples directly.
    Mix_HaltChannel(-1);
    if (chunk_ != nullptr) Mix_FreeChunk(chunk_);
    chunk_ = nullptr;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

Mix_Chunk* MixerPlayer::load(const std::string& assetPath, std::string* why) {
    const std::string full = stage::AssetFiles::fullPath(assetPath);
    if (assetPath.empty() || full.empty()) {
        *why = "not a path inside the asset tree";
        return nullptr;
    }
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) {
        *why = std::string("no such file: ") + std::strerror(errno);
        return nullptr;
    }
    // Decodes the whole file into the format of the open device, so openDevice() must have
    // succeeded first.
    Mix_Chunk* chunk = Mix_LoadWAV(full.c_str());
    if (chunk == nullptr) *why = Mix_GetError();
    return chunk;
}

// Half a second of 880 Hz on, a quarter off, three times.
Mix_Chunk* MixerPlayer::beep() {
    // Built once and then kept: Mix_QuickLoad_RAW makes a chunk that points into this vector
    // without copying, and Mix_FreeChunk leaves such a buffer alone. The vector must not be
    // resized while a chunk uses it.
    if (beepSamples_.empty()) {
        // 33075 frames a period, 99225 in all, so 198450 interleaved samples. The tone fills the
        // first 22050 frames of a period, exactly 440 cycles, and a period spans 660, so each
        // burst starts and ends near zero without a click.
        const int period = kFrequency * 3 / 4;
        const int total = period * 3;
        beepSamples_.resize(static_cast<size_t>(total) * kChannels);
        for (int i = 0; i < total; ++i) {
            const bool on = i % period < kFrequency / 2;
            const double s = on ? std::sin(2.0 * M_PI * 880.0 * i / kFrequency) : 0.0;
            const auto v = static_cast<std::int16_t>(s * 20000.0);
            for (int c = 0; c < kChannels; ++c)
                beepSamples_[static_cast<size_t>(i) * kChannels + c] = v;
        }
    }
    return Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(beepSamples_.data()),
                             static_cast<Uint32>(beepSamples_.size() * sizeof(std::int16_t)));
}

SoundResult MixerPlayer::play(const std::string& assetPath) {
    if (!openDevice()) return SoundResult::NoDevice;
    Mix_HaltChannel(kChannel);
    if (chunk_ != nullptr) Mix_FreeChunk(chunk_);
    chunk_ = nullptr;

    SoundResult result = SoundResult::Played;
    std::string why;
    chunk_ = load(assetPath, &why);
    if (chunk_ == nullptr) {
        result = SoundResult::PlayedDefault;
        std::string whyDefault;
        chunk_ = load(kDefaultSound, &whyDefault);
        if (chunk_ != nullptr) {
            logProblem("cannot play %s (%s); playing the default alarm sound %s", assetPath.c_str(),
                       why.c_str(), kDefaultSound);
        } else {
            logProblem("cannot play %s (%s) nor the default alarm sound %s (%s); beeping",
                       assetPath.c_str(), why.c_str(), kDefaultSound, whyDefault.c_str());
            chunk_ = beep();
        }
    }
    if (chunk_ == nullptr) return SoundResult::NoDevice;
    Mix_VolumeChunk(chunk_, MIX_MAX_VOLUME);
    if (Mix_PlayChannel(kChannel, chunk_, 0) < 0) {
        logProblem("cannot play %s: %s", assetPath.c_str(), Mix_GetError());
        // Closed at once, so busy() does not report a sound that never started.
        closeDevice();
        return SoundResult::NoDevice;
    }
    return result;
}

// Stays true after the sound has ended until poll() notices it.
bool MixerPlayer::busy() const {
    return open_;
}

void MixerPlayer::poll() {
    if (open_ && Mix_Playing(kChannel) == 0) closeDevice();
}

}  // namespace service
