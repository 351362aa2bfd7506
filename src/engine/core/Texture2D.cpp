/*
 * Manages one GL texture name from upload to deletion and rebuilding. upload is where names are
 * made, and it applies the remembered filter and wrap settings again because they belong to the GL
 * object being replaced. A name of 0 means there is no GL texture; setTexParameters then only
 * records its values for the next upload.
 */
#include "engine/core/Texture2D.h"

#include <GLES2/gl2.h>

#include "engine/system/Log.h"

namespace stage {

std::shared_ptr<Texture2D> Texture2D::create(image::Image img, bool keepPixels) {
    std::shared_ptr<Texture2D> tex(new Texture2D());
    tex->upload(img);
    // Moved only after upload has read the image.
    if (keepPixels) tex->pixels_ = std::move(img);
    return tex;
}

Texture2D::~Texture2D() {
    if (name_) {
        GLuint n = name_;
        glDeleteTextures(1, &n);
    }
}

void Texture2D::upload(const image::Image& img) {
    if (name_) {
        GLuint n = name_;
        glDeleteTextures(1, &n);
        name_ = 0;
    }
    width_ = img.width;
    height_ = img.height;
    // An empty image leaves the name at 0, with the size already taken from it.
    if (img.empty()) return;
    name_ = image::uploadTexture(img, mipmaps_);
    if (minFilter_) setTexParameters(minFilter_, magFilter_, wrapS_, wrapT_);
}

void Texture2D::update(image::Image img) {
    upload(img);
    if (!pixels_.empty() || path_.empty()) pixels_ = std::move(img);
}

void Texture2D::generateMipmap() {
    if (!name_) return;
    glBindTexture(GL_TEXTURE_2D, name_);
    glGenerateMipmap(GL_TEXTURE_2D);
    mipmaps_ = true;
}

void Texture2D::setTexParameters(int minFilter, int magFilter, int wrapS, int wrapT) {
    minFilter_ = minFilter;
    magFilter_ = magFilter;
    wrapS_ = wrapS;
    wrapT_ = wrapT;
    if (!name_) return;
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
}

bool Texture2D::rebuild() {
    // Cleared before upload, which would otherwise delete that number in the new context, where it
    // may belong to another texture.
    name_ = 0;  // the old name died with the old context
    // Kept pixels come first; the file is read only when there are none.
    if (!pixels_.empty()) {
        upload(pixels_);
        return name_ != 0;
    }
    if (!path_.empty()) {
        std::string error;
        image::Image img = image::loadImage(path_, {.maxSide = image::maxTextureSize()}, &error);
        if (img.empty()) {
            logWarning("texture: cannot rebuild %s: %s", path_.c_str(), error.c_str());
            return false;
        }
        upload(img);
        return name_ != 0;
    }
    return false;
}

}  // namespace stage
