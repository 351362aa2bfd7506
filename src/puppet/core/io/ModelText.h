#pragma once

#include <string>

namespace puppet {

class ModelImpl;

// The text form of a model: a readable JSON description of everything a model file holds
// (docs/model-format.md describes it), so that models can be authored, inspected, diffed and
// round-tripped. toJson then fromJson gives back the same model.
//
// An authoring aid like the writer: it works in standard strings, not in the runtime's memory.
class ModelText {
  public:
    static std::string toJson(const ModelImpl& model);
    // A new model (owned by the caller), or null with *error naming the first problem, e.g.
    // "parts[0].meshes[2].indices: 7 values, not a multiple of 3".
    static ModelImpl* fromJson(const char* text, int length, std::string* error);

    // The shortest decimal text that reads back to the same float; "NaN", "Infinity" and
    // "-Infinity" (quoted) for the values JSON has no number for.
    static void appendFloat(std::string& out, float value);
};

}  // namespace puppet
