// Any bytes as label text, the first few choosing the style: layout and rendering never crash
// and the bitmap always matches its stated size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/text/TextRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static stage::TextRenderer renderer(stage::FontResolver(
        "", stage::FontTable::parse("fonts/JKG-M_3.ttf\tM PLUS 1:style=Medium\n")));
    if (size < 4) return 0;
    stage::TextStyle style;
    style.size = 4 + data[0] % 60;
    style.outlineWidth = data[1] % 8;
    style.letterSpacing = static_cast<int8_t>(data[2]);
    style.maxLineWidth = (data[3] % 4) * 80.0f;
    style.align = static_cast<stage::TextAlign>(data[3] / 4 % 3);
    style.shadow = data[1] & 0x80;
    style.shadowOffsetX = 3;
    style.shadowOffsetY = -3;
    const std::string text(reinterpret_cast<const char*>(data + 4),
                           std::min<size_t>(size - 4, 400));
    stage::TextBitmap bitmap = renderer.render(text, style);
    if (bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * bitmap.height * 4) std::abort();
    if (renderer.cachedGlyphCount() > 20000) renderer.clearGlyphCache();
    return 0;
}

// fontconfig keeps its configuration for the life of the process (see the text tests).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
