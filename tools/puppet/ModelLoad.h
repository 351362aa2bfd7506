#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace puppet {
class ModelImpl;
}

namespace puppet::tool {

// Loads a model file through the runtime's loader and keeps the lines the runtime logged
// meanwhile (they still go to standard error as well).
struct LoadedModel {
    ModelImpl* model = nullptr;  // owned; null when the load failed
    int error = 0;               // the loader's code, 0 on success
    int version = 0;             // the file's format version
    std::vector<std::string> messages;

    explicit LoadedModel(const char* path);
    ~LoadedModel();
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;

    // Prints {"error": CODE, "messages": [...]} to `out`.
    void printError(std::FILE* out) const;
};

// The shortest text of a float, as a double for JsonWriter::number.
double shortestFloat(float value);

}  // namespace puppet::tool
