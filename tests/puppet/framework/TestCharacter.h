#pragma once

#include <string>

namespace puppet::test {

// A small character of our own for whole-frame runs, in the text form: on a 512 × 512 canvas a
// body that turns with PARAM_ANGLE_X about its feet, a strand of hair hanging from the head (a
// rotation inside the body's) that turns with PARAM_HAIR (which the physics file swings from the
// body's turn), and two arms in one pose group (PART_ARM_UP shown first, PART_ARM_DOWN after the
// motion switches them). One 64 × 64 texture: body red (left half), hair blue (top right), arms
// green (bottom right).
inline std::string testCharacterText() {
    auto rotation = [](const char* id, const char* parent, const char* param, double ox, double oy,
                       double degrees) {
        std::string frames;
        for (int k = 0; k < 3; ++k) {
            frames += std::string(k ? ", " : "") + "{\"origin\": [" + std::to_string(ox) + ", " +
                      std::to_string(oy) +
                      "], \"scale\": [1, 1], \"rotation\": " + std::to_string(degrees * (k - 1)) +
                      ", \"reflect\": [false, false]}";
        }
        return std::string("{\"id\": \"") + id +
               "\", \"type\": \"rotation\", \"parent\": " + parent +
               ", \"pivots\": [{\"param\": \"" + param +
               "\", \"values\": [-30, 0, 30]}], \"frames\": [" + frames + "]}";
    };
    // A rectangle x0..x1, y0..y1 in its deformer's units, textured from u0..u1, v0..v1.
    auto quad = [](const char* id, const char* parent, double x0, double y0, double x1, double y1,
                   double u0, double v0, double u1, double v1, int order) {
        auto n = [](double v) { return std::to_string(v); };
        return std::string("{\"id\": \"") + id + "\", \"parent\": \"" + parent +
               "\", \"pivots\": [], \"texture\": 0, \"orders\": [" + std::to_string(order) +
               "], \"opacities\": [1], \"clip\": null, \"options\": 0, \"extra\": 0, "
               "\"indices\": [0, 1, 2, 1, 3, 2], \"uvs\": [" +
               n(u0) + ", " + n(v0) + ", " + n(u1) + ", " + n(v0) + ", " + n(u0) + ", " + n(v1) +
               ", " + n(u1) + ", " + n(v1) + "], \"shapes\": [[" + n(x0) + ", " + n(y0) + ", " +
               n(x1) + ", " + n(y0) + ", " + n(x0) + ", " + n(y1) + ", " + n(x1) + ", " + n(y1) +
               "]]}";
    };
    auto part = [](const char* id, const std::string& deformers, const std::string& meshes) {
        return std::string("{\"id\": \"") + id +
               "\", \"visible\": true, \"flag\": false, \"deformers\": [" + deformers +
               "], \"meshes\": [" + meshes + "]}";
    };
    return std::string("{\"canvas\": [512, 512], \"params\": [") +
           "{\"id\": \"PARAM_ANGLE_X\", \"min\": -30, \"max\": 30, \"default\": 0}, "
           "{\"id\": \"PARAM_HAIR\", \"min\": -30, \"max\": 30, \"default\": 0}], \"parts\": [" +
           part("PART_BODY", rotation("ROT_BODY", "null", "PARAM_ANGLE_X", 256, 480, 20),
                quad("MESH_BODY", "ROT_BODY", -60, -320, 60, 0, 0.05, 0.05, 0.45, 0.95, 500)) +
           ", " +
           part("PART_HAIR", rotation("ROT_HAIR", "\"ROT_BODY\"", "PARAM_HAIR", 0, -320, 30),
                quad("MESH_HAIR", "ROT_HAIR", -15, 0, 15, 200, 0.55, 0.05, 0.95, 0.45, 510)) +
           ", " +
           part("PART_ARM_UP", "",
                quad("MESH_ARM_UP", "ROT_BODY", 60, -400, 100, -220, 0.55, 0.55, 0.95, 0.95, 520)) +
           ", " +
           part(
               "PART_ARM_DOWN", "",
               quad("MESH_ARM_DOWN", "ROT_BODY", 60, -220, 100, -40, 0.55, 0.55, 0.95, 0.95, 520)) +
           "]}";
}

// Two seconds at 30 fps: the body turns to 30, back to −30 and home; the arms switch at 1 s.
inline std::string testCharacterMotion() {
    std::string angle, up, down;
    for (int f = 0; f < 60; ++f) {
        double phase = f / 60.0;
        double v = phase < 0.25 ? 120 * phase : phase < 0.75 ? 60 - 120 * phase : 120 * phase - 120;
        angle += (f ? "," : "") + std::to_string(v);
        up += std::string(f ? "," : "") + (f < 30 ? "1" : "0");
        down += std::string(f ? "," : "") + (f < 30 ? "0" : "1");
    }
    return "# test character idle\n$fadein=0\n$fadeout=0\nPARAM_ANGLE_X=" + angle +
           "\nVISIBLE:PART_ARM_UP=" + up + "\nVISIBLE:PART_ARM_DOWN=" + down + "\n";
}

inline const char* testCharacterPhysics() {
    return R"({"physics_hair": [{"setup": {"length": 0.3, "regist": 0.5, "mass": 0.1},
      "src": [{"id": "PARAM_ANGLE_X", "ptype": "x", "scale": 0.004, "weight": 1}],
      "targets": [{"id": "PARAM_HAIR", "ptype": "angle", "scale": 1, "weight": 1}]}]})";
}

inline const char* testCharacterPose() {
    return R"({"parts_visible": [{"group": [{"id": "PART_ARM_UP"}, {"id": "PART_ARM_DOWN"}]}]})";
}

inline const char* testCharacterSettings() {
    return R"({"name": "test", "model": "test.moc", "textures": ["test.png"],
      "motions": {"idle": [{"file": "idle.mtn"}]},
      "physics": "test.physics.json", "pose": "test.pose.json",
      "layout": {"width": 1.8, "center_x": 0, "center_y": 0}})";
}

}  // namespace puppet::test
