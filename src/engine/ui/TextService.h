#pragma once
// The text renderer every label draws with: one per process, so all labels share its glyph
// cache and open fonts.
//
// Made on first use from the asset tree's font table ("fonts/fonts.tsv" under the asset root),
// or set explicitly (tests, tools with their own font table). Main thread only.

#include <memory>

#include "engine/text/TextRenderer.h"

namespace stage {

class TextService {
  public:
    static TextRenderer& renderer();
    // Replaces the renderer; null goes back to making the default on next use. Labels hold no
    // pointer into it between frames, so replacing it is safe at any time outside a draw.
    static void setRenderer(std::unique_ptr<TextRenderer> renderer);
};

}  // namespace stage
