/*
 * Plays generated WAV and MP3 files through MixerAudio and checks the outcome from three sides:
 * its own getters, SDL_mixer's channel state, and the events and log lines it emits. The fixture
 * writes the sound files to a temporary asset root, redirects the log and then opens the audio
 * object, and takes these down in an order that keeps callbacks valid. Voice tests look at
 * SDL_mixer's music volume, effect tests at its numbered channels. Playback runs in real time, so
 * tests that wait for a sound to end poll for it. The last test needs no audio and checks the JSON
 * form of an event list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/mixer/MixerAudio.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Log.h"

namespace fs = std::filesystem;
using stage::AudioEvent;

namespace {

// A mono 16-bit PCM WAV file with a sine tone.
void writeWav(const fs::path& path, double seconds, int rate = 22050) {
    // The fraction is dropped: 0.1 s at 22050 Hz gives 2205 frames, or 4410 data bytes.
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataBytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    // Numbers go out in the machine's own byte order. WAV is little-endian, so this relies on a
    // little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. The whole header is 44 bytes.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        // The cast to int16_t comes first because converting a negative double straight to an
        // unsigned type is undefined. A peak of 8000 stays well inside the 16-bit range.
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
    }
}

// MPEG-1 Layer III frames at 128 kbit/s, 44.1 kHz, stereo, with empty side information and
// main data: a valid file of silence, 1152 samples a frame.
void writeSilentMp3(const fs::path& path, int frames) {
    std::string frame = "\xff\xfb\x90\x64";
    // A Layer III frame at this rate is 144 x 128000 / 44100 = 417.96 bytes, cut to 417 when it
    // has no padding byte. With another length the next header would not be where a decoder looks
    // for it.
    frame.resize(417, '\0');
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < frames; ++i) out << frame;
}

class MixerAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("kiraru-mixer-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "se");
        writeWav(root_ / "se/short.wav", 0.1);
        writeWav(root_ / "se/long.wav", 3.0);
        writeWav(root_ / "se/other.wav", 3.0);
        writeSilentMp3(root_ / "se/silence.mp3", 40);
        {
            // Neither the filler nor the text holds a 0xFF byte, with which every MPEG frame
            // starts, so a decoder finds no frame here.
            std::ofstream(root_ / "se/garbage.mp3", std::ios::binary)
                << std::string(4000, '\x5a') << "not an mp3 at all";
            writeWav(root_ / "se/cut.wav", 1.0);
            // 30 bytes is less than the 44-byte header and ends inside the format chunk, before
            // the data chunk begins.
            fs::resize_file(root_ / "se/cut.wav", 30);  // the header ends mid-way
        }
        stage::AssetFiles::setRoot(root_.string());
        // The sink captures this, so it must be taken out before the fixture dies. It is installed
        // before the audio object is created, and what is logged during opening is cleared below,
        // so tests see only their own lines.
        previousSink_ = stage::setLogSink(
            [this](stage::LogLevel, std::string_view line) { logs_.emplace_back(line); });
        audio_ = std::make_unique<stage::MixerAudio>(stage::MixerOptions{.headless = true});
        audio_->setEventListener(events_.listener());
        ASSERT_TRUE(audio_->isOpen());
        logs_.clear();
    }
    void TearDown() override {
        // The audio object goes first, while its listener, the log sink and the files still exist.
        // The sink is then restored before logs_ is destroyed.
        audio_.reset();
        stage::setLogSink(previousSink_);
        fs::remove_all(root_);
    }

    // Polls every 10 ms for about 3 seconds and returns as soon as the condition holds, so passing
    // tests do not wait for the full time. One more check follows the last sleep.
    template <typename Pred>
    static bool eventually(Pred pred) {
        for (int i = 0; i < 300; ++i) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pred();
    }

    fs::path root_;
    stage::LogSink previousSink_;
    std::vector<std::string> logs_;
    // Declared before audio_, so it is destroyed after it and the listener does not outlive its
    // log.
    stage::AudioEventLog events_;
    std::unique_ptr<stage::MixerAudio> audio_;
};

}  // namespace

TEST_F(MixerAudioTest, VoiceChannelPlaysOneFileAtATime) {
    audio_->setVoiceVolume(0.5f);
    audio_->playVoice("se/long.wav", true);
    EXPECT_TRUE(audio_->isVoicePlaying());
    // An argument of -1 reads the volume without changing it. SDL_mixer's full volume is 128, so
    // 0.5 gives 64.
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    audio_->playVoice("se/other.wav", false);  // replaces the first
    EXPECT_TRUE(audio_->isVoicePlaying());
    EXPECT_EQ(audio_->voiceFile(), "se/other.wav");
    audio_->stopVoice();
    EXPECT_FALSE(audio_->isVoicePlaying());

    std::vector<AudioEvent> e = events_.takeAll();
    // Two plays and one stop: replacing a voice sends no stop event for the old file. The stop
    // event names the file that was playing.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].channel, AudioEvent::Channel::Voice);
    EXPECT_EQ(e[0].action, AudioEvent::Action::Play);
    EXPECT_EQ(e[0].file, "se/long.wav");
    EXPECT_TRUE(e[0].loop);
    EXPECT_FLOAT_EQ(e[0].volume, 0.5f);
    EXPECT_EQ(e[1].file, "se/other.wav");
    EXPECT_FALSE(e[1].loop);
    EXPECT_EQ(e[2].action, AudioEvent::Action::Stop);
    EXPECT_EQ(e[2].file, "se/other.wav");
    EXPECT_TRUE(events_.takeAll().empty());  // taken means gone
    EXPECT_TRUE(logs_.empty());
}

TEST_F(MixerAudioTest, VoiceEndsOnItsOwnUnlessLooping) {
    audio_->playVoice("se/short.wav", false);
    EXPECT_TRUE(audio_->isVoicePlaying());
    EXPECT_TRUE(eventually([&] { return !audio_->isVoicePlaying(); }));

    audio_->playVoice("se/short.wav", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // four times its length
    EXPECT_TRUE(audio_->isVoicePlaying());
}

TEST_F(MixerAudioTest, EffectsMixTogetherAndStopTogether) {
    audio_->setEffectsVolume(0.5f);
    // The third argument is the pitch and the last the gain. The same file is started twice to
    // show that a second copy gets its own channel instead of cutting off the first.
    int a = audio_->playEffect("se/long.wav", false, 1.0f, 0.0f, 0.5f);
    int b = audio_->playEffect("se/long.wav", true, 1.0f, -1.0f, 1.0f);
    int c = audio_->playEffect("se/other.wav");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(c, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio_->playingEffectCount(), 3);
    // Effect ids are the SDL_mixer channel plus one, because 0 means that nothing was played. Here
    // 128 x 0.5 x 0.5 = 32.
    EXPECT_EQ(Mix_Volume(a - 1, -1), 32);  // channel volume 0.5 x gain 0.5
    EXPECT_EQ(Mix_Volume(b - 1, -1), 64);
    EXPECT_TRUE(audio_->isVoicePlaying() == false);  // effects never touch the voice

    audio_->stopAllEffects();
    EXPECT_EQ(audio_->playingEffectCount(), 0);

    std::vector<AudioEvent> e = events_.takeAll();
    // Three plays and a single stop: stopAllEffects reports once, not once per effect.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].channel, AudioEvent::Channel::Effect);
    EXPECT_FLOAT_EQ(e[0].volume, 0.25f);
    EXPECT_FALSE(e[0].loop);
    EXPECT_TRUE(e[1].loop);
    EXPECT_EQ(e[3].action, AudioEvent::Action::Stop);
    EXPECT_EQ(e[3].channel, AudioEvent::Channel::Effect);
}

TEST_F(MixerAudioTest, PlaysMp3OnBothChannels) {
    audio_->playVoice("se/silence.mp3", false);
    EXPECT_TRUE(audio_->isVoicePlaying());
    // An effect is decoded whole into a chunk, so its length can be read at once: 40 x 1152 x 4 =
    // 184320 bytes, which is 1.04 seconds.
    const int id = audio_->playEffect("se/silence.mp3");
    ASSERT_GT(id, 0);
    // 40 frames of 1152 stereo 16-bit samples at the device's 44.1 kHz.
    EXPECT_EQ(Mix_GetChunk(id - 1)->alen, 40u * 1152 * 2 * 2);
    EXPECT_TRUE(logs_.empty());
    EXPECT_TRUE(eventually([&] { return !audio_->isVoicePlaying(); }));  // about a second
}

TEST_F(MixerAudioTest, PitchResamplesTheEffect) {
    int plain = audio_->playEffect("se/long.wav");
    int up = audio_->playEffect("se/long.wav", false, 2.0f);
    int down = audio_->playEffect("se/long.wav", false, 0.5f);
    ASSERT_GT(plain, 0);
    ASSERT_GT(up, 0);
    ASSERT_GT(down, 0);
    // Kept as a double so that the ratios below are not integer divisions. Pitch 2 halves the
    // sample data and pitch 0.5 doubles it; the tolerance of 0.01 leaves room for rounding in the
    // resampler.
    const double base = Mix_GetChunk(plain - 1)->alen;
    EXPECT_NEAR(Mix_GetChunk(up - 1)->alen / base, 0.5, 0.01);
    EXPECT_NEAR(Mix_GetChunk(down - 1)->alen / base, 2.0, 0.01);
    audio_->stopAllEffects();
}

TEST_F(MixerAudioTest, MissingOrBrokenFilesAreReportedOnceAndPlayNothing) {
    // Four ways to fail: no such file, content that is not audio, a header cut short, and a path
    // that leaves the asset root.
    const char* files[] = {"se/missing.wav", "se/garbage.mp3", "se/cut.wav", "../outside.wav"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        logs_.clear();
        EXPECT_EQ(audio_->playEffect(file), 0);
        EXPECT_EQ(audio_->playingEffectCount(), 0);
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find(file), std::string::npos) << logs_[0];

        // Cleared again, so the voice has to log its own line even though the effect has just
        // reported the same file.
        logs_.clear();
        audio_->playVoice(file, false);
        EXPECT_FALSE(audio_->isVoicePlaying());
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find(file), std::string::npos) << logs_[0];

        std::vector<AudioEvent> e = events_.takeAll();
        // A failed play still sends its event, with decoded set to false, so a listener also
        // learns of requests that made no sound.
        ASSERT_EQ(e.size(), 2u);
        EXPECT_FALSE(e[0].decoded);
        EXPECT_FALSE(e[1].decoded);
        EXPECT_EQ(e[1].file, file);
    }
    // A broken voice still stops the one that was playing.
    audio_->playVoice("se/long.wav", true);
    audio_->playVoice("se/missing.wav", false);
    // The long voice loops and could not have ended by itself, so the failed play must have
    // stopped it.
    EXPECT_FALSE(audio_->isVoicePlaying());
}

TEST_F(MixerAudioTest, VolumesAreClamped) {
    struct Case {
        float set, expected;
        int mix;
    } cases[] = {{2.0f, 1.0f, 128}, {-1.0f, 0.0f, 0}, {std::nanf(""), 0.0f, 0}, {0.25f, 0.25f, 32}};
    for (const Case& c : cases) {
        audio_->setVoiceVolume(c.set);
        EXPECT_FLOAT_EQ(audio_->voiceVolume(), c.expected) << c.set;
        EXPECT_EQ(Mix_VolumeMusic(-1), c.mix) << c.set;
        audio_->setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio_->effectsVolume(), c.expected) << c.set;
    }
}

TEST(AudioEvents, ListThemAsJson) {
    std::vector<AudioEvent> events = {
        {AudioEvent::Channel::Voice, AudioEvent::Action::Play,
         "characters/kiraru/sounds/kiraru_007.mp3", 1.0f, false},
        {AudioEvent::Channel::Effect, AudioEvent::Action::Play, "se/a\"b\\c\n.mp3", 0.25f, true},
        {AudioEvent::Channel::Effect, AudioEvent::Action::Stop, "", 1.0f, false},
    };
    // The text is compared exactly, so key order, the lack of spaces and number format all count:
    // 1.0 is written as 1. Quote, backslash and newline are escaped, and the decoded flag is not
    // listed.
    EXPECT_EQ(
        stage::audioEventsJson(events),
        "[{\"channel\":\"voice\",\"action\":\"play\",\"file\":"
        "\"characters/kiraru/sounds/kiraru_007.mp3\",\"volume\":1,\"loop\":false},"
        "{\"channel\":\"effect\",\"action\":\"play\",\"file\":\"se/a\\\"b\\\\c\\n.mp3\","
        "\"volume\":0.25,\"loop\":true},"
        "{\"channel\":\"effect\",\"action\":\"stop\",\"file\":\"\",\"volume\":1,\"loop\":false}]");
    EXPECT_EQ(stage::audioEventsJson({}), "[]");
}
