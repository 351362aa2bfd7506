/*
 * Plays one voice track and a set of sound effects through SDL_mixer, and reports each play and
 * stop to a listener. The voice is streamed as mixer music, while effects are cached chunks played
 * on mixer channels, with a separate resampled copy when the pitch differs. If no device opens,
 * open_ stays false: the mixer is left alone but the events still go out. Mixer memory must not be
 * freed while a channel plays it, which is why the release methods check or halt the channels
 * first.
 */
#include "engine/mixer/MixerAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/system/AssetFiles.h"
#include "engine/system/Log.h"

namespace stage {

namespace {

// Maps 0..1 to the mixer's whole-number scale, whose maximum is 128, so 0.5 becomes 64.
int mixVolume(float volume) {
    if (!(volume > 0)) return 0;  // also NaN
    return static_cast<int>(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
}

// NaN fails the comparison and becomes 0, so stored volumes are finite and within 0..1.
float clampVolume(float volume) {
    return volume > 0 ? std::min(volume, 1.0f) : 0.0f;
}

// A failed attempt gives back the audio subsystem it started, so the constructor can try again
// with another driver.
bool openDevice(const MixerOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(options.frequency, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Linear resampling of interleaved 16-bit audio: pitch 2 plays twice as fast, an octave up.
Mix_Chunk* resampled(const Mix_Chunk& source, float pitch, int channels) {
    const size_t frameBytes = sizeof(Sint16) * static_cast<size_t>(channels);
    const size_t frames = source.alen / frameBytes;
    const size_t outFrames = static_cast<size_t>(static_cast<double>(frames) / pitch);
    // Interpolation needs a pair of neighbouring frames, and a very short sound at high pitch can
    // shrink to nothing.
    if (frames < 2 || outFrames == 0) return nullptr;
    auto* out = static_cast<Sint16*>(SDL_malloc(outFrames * frameBytes));
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!out || !chunk) {
        SDL_free(out);
        SDL_free(chunk);
        return nullptr;
    }
    const auto* in = reinterpret_cast<const Sint16*>(source.abuf);
    for (size_t f = 0; f < outFrames; ++f) {
        // At pitch 0.5, output frame 3 sits at position 1.5, halfway between input frames 1 and 2.
        const double pos = static_cast<double>(f) * pitch;
        // The cap keeps i + 1 inside the input. With 1000 frames at pitch 0.5, the last output
        // frame is at 999.5, so i becomes 998 and t is limited to 1, which gives exactly the last
        // input frame.
        const size_t i = std::min(static_cast<size_t>(pos), frames - 2);
        const double t = std::min(pos - static_cast<double>(i), 1.0);
        for (int c = 0; c < channels; ++c) {
            const double a = in[i * channels + c];
            const double b = in[(i + 1) * channels + c];
            out[f * channels + c] = static_cast<Sint16>(a + (b - a) * t);
        }
    }
    chunk->allocated = 1;  // Mix_FreeChunk releases abuf with SDL_free
    chunk->abuf = reinterpret_cast<Uint8*>(out);
    chunk->alen = static_cast<Uint32>(outFrames * frameBytes);
    chunk->volume = MIX_MAX_VOLUME;
    return chunk;
}

}  // namespace

MixerAudio::MixerAudio(MixerOptions options) : options_(options) {
    // The hint is read when the audio subsystem starts, so it must be set before openDevice.
    if (options_.headless) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    open_ = openDevice(options_);
    if (!open_ && !options_.headless) {
        // No sound server or device (a CI box, a remote session): keep decoding and timing
        // sounds on the dummy driver so the app behaves the same, silently.
        logWarning("sound: no audio device (%s); using the dummy driver", SDL_GetError());
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        open_ = openDevice(options_);
    }
    if (!open_) {
        logWarning("sound: cannot open audio: %s; nothing will play", SDL_GetError());
        return;
    }
    // Not fatal: sounds in other formats can still play.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        logWarning("sound: MP3 decoding unavailable: %s", Mix_GetError());
    }
    Mix_AllocateChannels(std::max(1, options_.effectChannels));
    Mix_VolumeMusic(mixVolume(voiceVolume_));
}

// Playback stops first, then the music and chunks are freed, and only then is the device closed.
MixerAudio::~MixerAudio() {
    if (!open_) return;
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    if (voice_) Mix_FreeMusic(voice_);
    for (auto& [path, chunk] : effects_) Mix_FreeChunk(chunk);
    releasePitchedChunks(true);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::emit(AudioEvent event) {
    if (listener_) listener_(event);
}

void MixerAudio::playVoice(const std::string& path, bool loop) {
    // Starts with decoded false; only a successful start of the music sets it to true.
    AudioEvent event{
        AudioEvent::Channel::Voice, AudioEvent::Action::Play, path, voiceVolume_, loop, false};
    // The new voice replaces the old one even when its own file turns out to be broken.
    if (open_) {
        Mix_HaltMusic();
        if (voice_) Mix_FreeMusic(voice_);
        voice_ = nullptr;
        const std::string full = AssetFiles::fullPath(path);
        voice_ = full.empty() ? nullptr : Mix_LoadMUS(full.c_str());
        if (!voice_) {
            logWarning("sound: cannot play voice \"%s\": %s", path.c_str(),
                       full.empty() ? "path outside the assets" : Mix_GetError());
        } else if (Mix_PlayMusic(voice_, loop ? -1 : 1) != 0) {
            logWarning("sound: cannot play voice \"%s\": %s", path.c_str(), Mix_GetError());
        } else {
            event.decoded = true;
        }
    }
    // Remembered even after a failure, since stopVoice names this file in its event.
    voiceFile_ = path;
    emit(event);
}

// The track stays loaded until the next playVoice or the destructor. The event is sent even if
// nothing was playing.
void MixerAudio::stopVoice() {
    if (open_) Mix_HaltMusic();
    emit({AudioEvent::Channel::Voice, AudioEvent::Action::Stop, voiceFile_, voiceVolume_, false,
          true});
}

bool MixerAudio::isVoicePlaying() const {
    return open_ && voice_ && Mix_PlayingMusic() != 0;
}

void MixerAudio::setVoiceVolume(float volume) {
    voiceVolume_ = clampVolume(volume);
    if (open_) Mix_VolumeMusic(mixVolume(voiceVolume_));
}

// Loads on first use and caches under the path as given. The map owns the chunk, so callers must
// not free it, and the pointer lasts until unloadEffects or the destructor.
Mix_Chunk* MixerAudio::effectChunk(const std::string& path) {
    auto it = effects_.find(path);
    if (it != effects_.end()) return it->second;
    const std::string full = AssetFiles::fullPath(path);
    Mix_Chunk* chunk = full.empty() ? nullptr : Mix_LoadWAV(full.c_str());
    if (!chunk) {
        // Not cached: a file that appears later (content rebuilt) is picked up.
        logWarning("sound: cannot play effect \"%s\": %s", path.c_str(),
                   full.empty() ? "path outside the assets" : Mix_GetError());
        return nullptr;
    }
    effects_.emplace(path, chunk);
    return chunk;
}

bool MixerAudio::preloadEffect(const std::string& path) {
    return open_ && effectChunk(path);
}

// Frees the cached effects that no channel is playing; the rest stay for a later call. Pitched
// copies have their own samples, so they do not hold back the original.
void MixerAudio::unloadEffects() {
    if (!open_) return;
    for (auto it = effects_.begin(); it != effects_.end();) {
        bool playing = false;
        // An argument of -1 only asks for the number of channels. Mix_GetChunk can still name a
        // chunk that has finished, hence the Mix_Playing test beside it.
        for (int c = 0, n = Mix_AllocateChannels(-1); c < n && !playing; ++c) {
            playing = Mix_Playing(c) && Mix_GetChunk(c) == it->second;
        }
        if (playing) {
            ++it;
        } else {
            Mix_FreeChunk(it->second);
            it = effects_.erase(it);
        }
    }
}

// Without all, frees only the copies whose channel has stopped or has moved on to another chunk.
// With all, it halts the channel first.
void MixerAudio::releasePitchedChunks(bool all) {
    for (auto it = pitched_.begin(); it != pitched_.end();) {
        if (all || !Mix_Playing(it->channel) || Mix_GetChunk(it->channel) != it->chunk) {
            if (all) Mix_HaltChannel(it->channel);
            Mix_FreeChunk(it->chunk);
            it = pitched_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the channel number plus one, so 0 can mean that nothing started.
int MixerAudio::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    const float volume = effectsVolume_ * clampVolume(gain);
    AudioEvent event{
        AudioEvent::Channel::Effect, AudioEvent::Action::Play, path, volume, loop, false};
    int id = 0;
    Mix_Chunk* chunk = open_ ? effectChunk(path) : nullptr;
    if (chunk) {
        releasePitchedChunks(false);
        Mix_Chunk* toPlay = chunk;
        bool ownCopy = false;
        // A pitch that is NaN, infinite, zero or negative is ignored, and one within 0.001 of
        // normal is not worth a copy.
        if (std::isfinite(pitch) && pitch > 0 && std::abs(pitch - 1.0f) > 0.001f) {
            int frequency = 0, channels = 0;
            Uint16 format = 0;
            Mix_QuerySpec(&frequency, &format, &channels);
            // The resampler reads 16-bit samples only; with another device format the effect plays
            // at its normal pitch. The clamp allows two octaves either way.
            Mix_Chunk* copy = format == AUDIO_S16SYS
                                  ? resampled(*chunk, std::clamp(pitch, 0.25f, 4.0f), channels)
                                  : nullptr;
            if (copy) {
                toPlay = copy;
                ownCopy = true;
            }
        }
        const int channel = Mix_PlayChannel(-1, toPlay, loop ? -1 : 0);
        if (channel < 0) {
            logWarning("sound: no free effect channel for \"%s\"", path.c_str());
            // The copy is not yet in pitched_, so nothing else would free it.
            if (ownCopy) Mix_FreeChunk(toPlay);
        } else {
            if (ownCopy) pitched_.push_back({toPlay, channel});
            Mix_Volume(channel, mixVolume(volume));
            // Pan -1 is all left, 1 all right; the centre keeps both sides at full level.
            const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
            // Panning only lowers the far side: at pan 0.5 the left gets 255 x 0.5, rounded to
            // 128, and the right stays at 255.
            const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p)));
            const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p)));
            Mix_SetPanning(channel, left, right);
            event.decoded = true;
            id = channel + 1;
        }
    }
    emit(event);
    return id;
}

void MixerAudio::stopAllEffects() {
    if (open_) {
        Mix_HaltChannel(-1);
        // With every channel halted, even the selective release frees all the pitched copies.
        releasePitchedChunks(false);
    }
    emit({AudioEvent::Channel::Effect, AudioEvent::Action::Stop, "", effectsVolume_, false, true});
}

void MixerAudio::setEffectsVolume(float volume) {
    // Applies to effects started from now on; those already playing keep the volume set in
    // playEffect.
    effectsVolume_ = clampVolume(volume);
}

int MixerAudio::playingEffectCount() const {
    return open_ ? Mix_Playing(-1) : 0;
}

}  // namespace stage
