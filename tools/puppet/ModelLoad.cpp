/*
 * Loads a model with the runtime's log sink pointed at the object's own message list, then puts
 * the earlier sink back, so only lines logged during the load are collected. A failed load is
 * reported from the stored code and those lines.
 */
#include "ModelLoad.h"

#include <cstdlib>

#include "JsonWriter.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelLoader.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet::tool {

namespace {

void keepLine(const char* line, void* context) {
    std::string text(line);
    std::fprintf(stderr, "puppet: %s%s", line, text.empty() || text.back() != '\n' ? "\n" : "");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

}  // namespace

LoadedModel::LoadedModel(const char* path) {
    const UtDebug::SinkBinding previous = UtDebug::setSink(&keepLine, &messages);
    error = ModelLoader::loadModel_exe(RtString(path), &model, &version);
    UtDebug::setSink(previous.sink, previous.context);
}

LoadedModel::~LoadedModel() {
    // A caller that takes the model over must null the pointer first, or it is deleted twice.
    delete model;
}

void LoadedModel::printError(std::FILE* out) const {
    JsonWriter w;
    w.beginObject().key("error").integer(error).key("messages").beginArray();
    for (const std::string& m : messages) w.string(m);
    w.endArray().endObject();
    std::fprintf(out, "%s\n", w.text().c_str());
}

double shortestFloat(float value) {
    std::string text;
    ModelText::appendFloat(text, value);
    if (text.front() == '"') return double(value);  // NaN and infinities: written as null
    // Going through text drops the digits a plain cast would show: 0.1f becomes 0.1, not
    // 0.10000000149011612.
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace puppet::tool
