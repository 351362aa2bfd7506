#pragma once

#include <cstdint>
#include <string>

namespace puppet::tool {

// How a texture PNG's colour is stored. Drawing wants premultiplied colour; a PNG is read as
// it stands when it already holds that, and premultiplied once otherwise.
enum class TextureAlpha {
    Auto,           // premultiplied when the file says so (a "Comment" text chunk reading
                    // "premultiplied alpha", as the atlas tool writes), else straight
    Premultiplied,  // the file holds premultiplied colour: loaded as-is
    Straight,       // the file holds straight colour: premultiplied on loading
};

bool parseTextureAlpha(const char* text, TextureAlpha* out);

// Loads a PNG into a new GL texture (needs a current context): premultiplied RGBA8 with a
// mipmap chain, LINEAR_MIPMAP_LINEAR / LINEAR filtering, clamped at the edges. Returns the
// texture name, or 0 with *error set. *wasPremultiplied tells which rule applied.
uint32_t loadTexturePng(const std::string& path, TextureAlpha alpha, std::string* error,
                        bool* wasPremultiplied = nullptr);

}  // namespace puppet::tool
