/*
 * Plays sounds through the real mixer while SDL's disk driver writes the output to a file, then
 * identifies what was heard by its peak sample. The fixture writes one WAV of known loudness and
 * selects the driver; each test starts a sound, polls the player until it is idle and reads the
 * peak back. The output may be read only after the player has finished.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/system/AssetFiles.h"
#include "service/ServiceTestSupport.h"
#include "service/desktop/MixerPlayer.h"

using service::SoundResult;
using servicetest::TempDir;

namespace {

// The two loudness values must differ, since the peak is the only thing that tells the requested
// file from the default sound.
constexpr int16_t kVoiceLoudness = 12000;
constexpr int16_t kDefaultLoudness = 6000;

// SDL's disk driver writes what it mixes to a file in real time: what played can be read back.
class MixerPlayerTest : public ::testing::Test {
  protected:
    TempDir dir{"mixer-player"};
    std::string audioFile = dir / "out.raw";

    void SetUp() override {
        servicetest::writeSquareWav(dir.path / "assets/voice/wake.wav", kVoiceLoudness, 0.3);
        stage::AssetFiles::setRoot(dir / "assets");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
    }
    void TearDown() override { unsetenv("SDL_DISKAUDIOFILE"); }

    // Plays to the end (the device closes itself then) and returns the loudest sample heard.
    int playToEnd(service::MixerPlayer& player) {
        // The player notices the end of a sound only if it is polled. At most 300 rounds of 20 ms
        // give the 6 s named in the failure message.
        for (int i = 0; i < 300 && player.busy(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            player.poll();
        }
        EXPECT_FALSE(player.busy()) << "still playing after 6 s";
        return servicetest::peakOfDiskAudio(audioFile);
    }
};

TEST_F(MixerPlayerTest, PlaysTheFileAtFullVolumeOrTheDefaultSoundInstead) {
    servicetest::writeSquareWav(dir.path / "assets" / service::MixerPlayer::kDefaultSound,
                                kDefaultLoudness, 0.3);
    // The file exists but cannot be decoded, a different path to the default sound than a missing
    // file.
    std::ofstream(dir / "assets/voice/broken.mp3") << "ID3 this is not audio";
    std::ofstream(dir / "outside.wav") << "x";
    const struct {
        const char* path;
        SoundResult result;
        int loudness;
    } cases[] = {
        {"voice/wake.wav", SoundResult::Played, kVoiceLoudness},
        {"voice/missing.mp3", SoundResult::PlayedDefault, kDefaultLoudness},
        {"voice/broken.mp3", SoundResult::PlayedDefault, kDefaultLoudness},
        {"", SoundResult::PlayedDefault, kDefaultLoudness},
        {"../outside.wav", SoundResult::PlayedDefault, kDefaultLoudness},
        {"/etc/passwd", SoundResult::PlayedDefault, kDefaultLoudness},
    };
    service::MixerPlayer player;
    // The loud case runs first, so the 6000 expected afterwards also requires the output file to
    // start afresh with each sound; a leftover 12000 would win the peak.
    for (const auto& c : cases) {
        EXPECT_EQ(player.play(c.path), c.result) << c.path;
        EXPECT_TRUE(player.busy());
        EXPECT_EQ(playToEnd(player), c.loudness) << c.path;
    }
}

TEST_F(MixerPlayerTest, BeepsWhenTheDefaultSoundIsMissingToo) {
    service::MixerPlayer player;
    EXPECT_EQ(player.play("voice/missing.mp3"), SoundResult::PlayedDefault);
    const int peak = playToEnd(player);
    // Any peak above 10000 rules out silence, and the exact value is left open because the beep
    // has no fixture file.
    EXPECT_GT(peak, 10000);
    EXPECT_NE(peak, kVoiceLoudness);
}

TEST_F(MixerPlayerTest, ANewSoundStopsTheOneStillPlaying) {
    servicetest::writeSquareWav(dir.path / "assets/voice/long.wav", kDefaultLoudness, 5.0);
    service::MixerPlayer player;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(player.play("voice/long.wav"), SoundResult::Played);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(player.play("voice/wake.wav"), SoundResult::Played);
    EXPECT_EQ(playToEnd(player), kVoiceLoudness);
    // The long sound lasts 5 s, which playToEnd's 6 s limit would let through. Finishing in under
    // 4 s shows that it was cut off.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(MixerPlayerTest, NoDeviceIsReportedAndTheNextSoundTriesAgain) {
    service::MixerPlayer player;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(player.play("voice/wake.wav"), SoundResult::NoDevice);
    EXPECT_FALSE(player.busy());
    // The second failure shows that a failed attempt does not leave the player busy or changed;
    // the same object must then work once the driver is back.
    EXPECT_EQ(player.play("voice/wake.wav"), SoundResult::NoDevice);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    EXPECT_EQ(player.play("voice/wake.wav"), SoundResult::Played);
    EXPECT_EQ(playToEnd(player), kVoiceLoudness);
}

}  // namespace
