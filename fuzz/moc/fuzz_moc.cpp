// Loads arbitrary bytes as a model file: no input may crash the loader, hang it, read outside
// its buffer or leak. A model that loads must also survive the way back: written again in its
// own format version it must load to the same model, and its text form must build it again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "puppet/core/Puppet.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelLoader.h"
#include "puppet/core/util/UtDebug.h"

namespace {

void quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int runs = 0;
    // Identifiers a file names stay interned for the life of the runtime; restart it now and
    // then so that a long run does not grow the registries without bound.
    if (runs++ % 256 == 0) {
        if (puppet::Puppet::isInitialized()) puppet::Puppet::dispose();
        puppet::Puppet::init(nullptr);
        puppet::UtDebug::setSink(&quiet, nullptr);
    }
    if (size > (1u << 20)) return 0;
    puppet::ModelImpl* model = nullptr;
    int version = 0;
    int code = puppet::ModelLoader::loadModel_exe(data, int(size), &model, &version);
    if (code == 0) {
        std::string text = puppet::ModelText::toJson(*model);
        std::vector<uint8_t> again = puppet::ModelWriter::write(*model, version);
        puppet::ModelImpl* reloaded = nullptr;
        if (puppet::ModelLoader::loadModel_exe(again.data(), int(again.size()), &reloaded) != 0) {
            std::abort();  // what the writer makes of a loaded model must load
        }
        if (puppet::ModelText::toJson(*reloaded) != text) std::abort();
        delete reloaded;
        // And its text form must build the same model again.
        std::string error;
        puppet::ModelImpl* rebuilt =
            puppet::ModelText::fromJson(text.data(), int(text.size()), &error);
        if (!rebuilt || puppet::ModelText::toJson(*rebuilt) != text) std::abort();
        delete rebuilt;
        delete model;
    } else if (model) {
        std::abort();  // a failed load hands out nothing
    }
    return 0;
}
