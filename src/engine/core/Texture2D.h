#pragma once
// A GL texture with its size, plus what is needed to build it again after
// the GL context was lost: the file it came from, or a copy of its pixels.
// Shared (shared_ptr): the cache and every sprite showing it hold it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/image/Image.h"

namespace stage {

class Texture2D {
  public:
    // Uploads now (needs a current context). `keepPixels` keeps a copy for
    // rebuilding; textures loaded from a file rebuild from the file instead.
    static std::shared_ptr<Texture2D> create(image::Image img, bool keepPixels = true);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    uint32_t getName() const { return name_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }
    const std::string& getPath() const { return path_; }

    // Replaces the pixels (labels re-render into the same texture).
    void update(image::Image img);
    void generateMipmap();
    bool hasMipmaps() const { return mipmaps_; }
    void setTexParameters(int minFilter, int magFilter, int wrapS, int wrapT);

    // Builds the GL texture again in the current (new) context.
    bool rebuild();
    // Forgets the GL name without deleting it (its context is gone).
    void abandon() { name_ = 0; }

  private:
    friend class TextureCache;
    Texture2D() = default;
    void upload(const image::Image& img);

    uint32_t name_ = 0;
    int width_ = 0, height_ = 0;
    bool mipmaps_ = false;
    int minFilter_ = 0, magFilter_ = 0, wrapS_ = 0, wrapT_ = 0;  // 0: defaults
    std::string path_;     // file it was read from, for rebuilding
    image::Image pixels_;  // kept copy, for rebuilding
};

}  // namespace stage
