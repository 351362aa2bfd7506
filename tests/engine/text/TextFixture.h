#pragma once
// A renderer on the repository's font table, with no fonts shipped in the asset root.

#include <memory>
#include <string>

#include "engine/text/TextRenderer.h"

namespace text_test {

inline stage::FontTable repositoryTable() {
    return stage::FontTable::load(std::string(KIRARU_SOURCE_DIR) + "/content/fonts/fonts.tsv");
}

inline std::unique_ptr<stage::TextRenderer> makeRenderer() {
    return std::make_unique<stage::TextRenderer>(
        stage::FontResolver("/nonexistent-asset-root", repositoryTable()));
}

}  // namespace text_test
