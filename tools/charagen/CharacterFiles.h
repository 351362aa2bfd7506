#pragma once
// The files beside a character's model: the settings of each costume (what the app loads),
// and the physics, pose and expression files taken from the rig.

#include <string>
#include <utility>
#include <vector>

#include "Rig.h"

namespace charagen {

struct Voice {
    int id = 0;
    int type = 0;
};

// The voice list (sounds/voice.csv: a header with "id" and "type" columns, one voice a line).
std::vector<Voice> loadVoiceList(const std::string& path);

// "<name>_<id, at least three digits>" as the voice and motion files are named.
std::string voiceStem(const std::string& character, int id);

struct SettingsInput {
    std::string costume;
    std::string modelFile;              // relative to the character folder
    std::vector<std::string> textures;  // the same
    std::vector<std::string> idleMotions;
    std::string voiceMotionDir;  // "motions/" or "ws_motions/"
    std::vector<Voice> voices;
};

// File names of the shared files, relative to the character folder.
std::string physicsFile(const Rig& rig);
std::string poseFile(const Rig& rig);
std::string expressionFile(const std::string& name);

std::string settingsJson(const Rig& rig, const SettingsInput& in);
std::string physicsJson(const Rig& rig);
std::string poseJson(const Rig& rig);
// (file name, text) of each expression.
std::vector<std::pair<std::string, std::string>> expressionFiles(const Rig& rig);

}  // namespace charagen
