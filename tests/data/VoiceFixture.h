/*
 * Gives a test its own settings store, sound recorder and asset folder, registers them as the
 * process-wide current ones, and withdraws them afterwards. SetUp points the asset root at the new
 * folder before a test writes files there. A test then calls writeVoiceList or writeAsset, runs
 * the voice code, and checks the outcome through store() and audio(). A derived SetUp has to run
 * this one before its own steps.
 */
#pragma once
// A fresh in-memory store as the current saved settings, and an asset root in
// a temporary folder where a test writes the voice list it needs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/VoiceManager.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"

class VoiceFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // apart repeated SetUp calls within one process.
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("kiraru-voices-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root_);
        previousRoot_ = stage::AssetFiles::root();
        stage::AssetFiles::setRoot(root_.string());
        store_ = stage::SettingsStore::inMemory();
        stage::SettingsStore::setCurrent(store_.get());
        stage::AudioOutput::setCurrent(&audio_);
        // Drops texts loaded under an earlier root, so that this test reads its own files.
        VoiceManager::forgetLoadedTexts();
    }
    void TearDown() override {
        // The registered pointers are raw and refer to members of this object, so they are cleared
        // before the fixture goes away.
        stage::AudioOutput::setCurrent(nullptr);
        stage::SettingsStore::setCurrent(nullptr);
        stage::AssetFiles::setRoot(previousRoot_);
        VoiceManager::forgetLoadedTexts();
        std::filesystem::remove_all(root_);
    }

    // Writes characters/<name>/sounds/<file> under the test's asset root.
    void writeAsset(const std::string& name, const std::string& file, const std::string& body) {
        const auto dir = root_ / "characters" / name / "sounds";
        std::filesystem::create_directories(dir);
        // Binary mode writes the bytes as given, which matters for the tests that put CR LF in a
        // file.
        std::ofstream(dir / file, std::ios::binary) << body;
    }
    void writeVoiceList(const std::string& body, const std::string& name = "kiraru") {
        writeAsset(name, "voice.csv", body);
    }

    stage::SettingsStore& store() { return *store_; }
    stage::AudioRecorder& audio() { return audio_; }

  private:
    std::filesystem::path root_;
    std::string previousRoot_;
    std::unique_ptr<stage::SettingsStore> store_;
    stage::AudioRecorder audio_;
};
