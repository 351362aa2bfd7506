#pragma once
// The alarm's sound through SDL2_mixer, at full volume.
//
// The sound device is opened for each sound and closed once it has finished, so the idle
// service holds no device and runs no audio thread. A missing or undecodable file plays the
// default alarm sound (kDefaultSound in the asset tree) instead, with one log line; should that
// fail too, a beep made here. No device: play() says so, the problem is logged once, and the
// next sound tries again.

#include <SDL_mixer.h>

#include <cstdint>
#include <string>
#include <vector>

#include "service/Outputs.h"

namespace service {

class MixerPlayer final : public Player {
  public:
    static constexpr const char* kDefaultSound = "se/alarm_default.mp3";

    // Sound paths are asset paths, resolved through stage::AssetFiles (whose root the program
    // sets); paths that would leave the asset tree count as missing.
    MixerPlayer();
    ~MixerPlayer() override;
    MixerPlayer(const MixerPlayer&) = delete;
    MixerPlayer& operator=(const MixerPlayer&) = delete;

    SoundResult play(const std::string& assetPath) override;

    // A sound is still playing (the device is open).
    bool busy() const;
    // Closes the device once the sound has finished; call every few hundred ms while busy().
    void poll();

  private:
    bool openDevice();
    void closeDevice();
    Mix_Chunk* load(const std::string& assetPath, std::string* why);
    Mix_Chunk* beep();

    bool open_ = false;
    bool failing_ = false;
    Mix_Chunk* chunk_ = nullptr;
    std::vector<std::int16_t> beepSamples_;
};

}  // namespace service
