#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/desktop/PlatformManager.h"
#include "puppet/framework/Framework.h"
#include "puppet/framework/TargetPoint.h"

namespace puppet::test {

// The user clock of the first frame; only differences matter.
constexpr long long START_MSEC = 10000;

// A small character in the text form: parameters X (−10…10), HAIR (−30…30) and A (0…100);
// pose parts A1, A2, B1, B2 and LINK; mesh MESH_LEFT (all points left of the canvas origin,
// box x −50…−10, y 100…150) in A1 and MESH_BODY (x 100…300, y 100…300) in B1.
inline std::string characterText(int width = 400, int height = 400) {
    auto mesh = [](const char* id, const char* points) {
        return std::string("{\"id\": \"") + id +
               "\", \"parent\": null, \"pivots\": [], \"texture\": 0, \"orders\": [500], "
               "\"opacities\": [1], \"clip\": null, \"options\": 0, \"extra\": 0, "
               "\"indices\": [0, 1, 2], \"uvs\": [0, 0, 1, 0, 0, 1], \"shapes\": [" +
               points + "]}";
    };
    auto part = [](const char* id, const std::string& meshes) {
        return std::string("{\"id\": \"") + id +
               "\", \"visible\": true, \"flag\": false, \"deformers\": [], \"meshes\": [" + meshes +
               "]}";
    };
    return "{\"canvas\": [" + std::to_string(width) + ", " + std::to_string(height) +
           "], \"params\": ["
           "{\"id\": \"PARAM_X\", \"min\": -10, \"max\": 10, \"default\": 0},"
           "{\"id\": \"PARAM_HAIR\", \"min\": -30, \"max\": 30, \"default\": 0},"
           "{\"id\": \"PARAM_A\", \"min\": 0, \"max\": 100, \"default\": 0}], \"parts\": [" +
           part("PART_A1", mesh("MESH_LEFT", "[-50, 100, -10, 100, -30, 150]")) + ", " +
           part("PART_A2", "") + ", " +
           part("PART_B1", mesh("MESH_BODY", "[100, 100, 300, 100, 100, 300]")) + ", " +
           part("PART_B2", "") + ", " + part("PART_LINK", "") + "]}";
}

inline std::vector<uint8_t> mocFromText(const std::string& text) {
    std::string error;
    ModelImpl* model = ModelText::fromJson(text.data(), int(text.size()), &error);
    EXPECT_NE(model, nullptr) << error;
    if (!model) return {};
    std::vector<uint8_t> bytes = ModelWriter::write(*model, 11);
    delete model;
    return bytes;
}

// A started runtime, the desktop platform manager, a fresh drag-target clock, the user clock
// at START_MSEC and a scratch folder for the files of one test.
class FrameworkTest : public RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir = std::filesystem::path(FRAMEWORK_TEST_TMP_DIR) / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        framework::Framework::setPlatformManager(&platform);
        framework::TargetPoint::resetSharedTime();
        UtSystem::setUserTimeMSec(START_MSEC);
    }
    void TearDown() override {
        framework::Framework::setPlatformManager(nullptr);
        UtSystem::resetUserTimeMSec();
        RuntimeTest::TearDown();
    }

    // Writes `content` to NAME in the scratch folder; returns its path.
    std::string write(const std::string& name, const std::string& content) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string writeModel(const std::string& name, const std::string& text = characterText()) {
        std::vector<uint8_t> bytes = mocFromText(text);
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    desktop::PlatformManager platform;
    std::filesystem::path dir;
};

}  // namespace puppet::test
