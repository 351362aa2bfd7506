// puppet dump MODEL.moc — the text form of a model file on standard output.

#include "Command.h"
#include "ModelLoad.h"
#include "puppet/core/io/ModelText.h"

namespace puppet::tool {

int runDump(int argc, char** argv, std::FILE* out) {
    if (argc != 2) return usageError("dump", "expects exactly one MODEL.moc");
    LoadedModel loaded(argv[1]);
    if (!loaded.model) {
        loaded.printError(out);
        return EXIT_FAILURE_;
    }
    std::string text = ModelText::toJson(*loaded.model);
    std::fwrite(text.data(), 1, text.size(), out);
    return EXIT_OK;
}

}  // namespace puppet::tool
