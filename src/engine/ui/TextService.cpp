/*
 * Keeps the process-wide text renderer in one static slot, where an empty slot makes renderer()
 * build the default.
 */
#include "engine/ui/TextService.h"

#include "engine/system/AssetFiles.h"

namespace stage {

namespace {
std::unique_ptr<TextRenderer>& slot() {
    static std::unique_ptr<TextRenderer> renderer;
    return renderer;
}
}  // namespace

TextRenderer& TextService::renderer() {
    auto& r = slot();
    if (!r) {
        const std::string root = AssetFiles::root();
        r = std::make_unique<TextRenderer>(
            FontResolver(root, FontTable::load(root + "/fonts/fonts.tsv")));
    }
    return *r;
}

void TextService::setRenderer(std::unique_ptr<TextRenderer> renderer) {
    // Destroys the previous renderer, so references obtained from renderer() earlier end here.
    slot() = std::move(renderer);
}

}  // namespace stage
