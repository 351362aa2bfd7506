/*
 * Hands out shared textures and keeps two records of them. byKey_ owns the ones loaded from files
 * until their key is removed, while all_ refers weakly to those and to the keyless ones, and so
 * keeps none alive. rebuildAll walks all_, so a texture whose key is gone but which a sprite still
 * holds is rebuilt too.
 */
#include "engine/core/TextureCache.h"

#include "engine/core/FileUtils.h"
#include "engine/system/Log.h"

namespace stage {

// Failures are not stored, so a later call for the same path tries again.
std::shared_ptr<Texture2D> TextureCache::addImage(const std::string& path) {
    if (auto it = byKey_.find(path); it != byKey_.end()) return it->second;
    const std::string full = files_.fullPathForFilename(path);
    if (full.empty()) {
        logWarning("texture: image not found: %s", path.c_str());
        return nullptr;
    }
    std::string error;
    // Pictures larger than the GL texture limit are shrunk to fit it.
    image::Image img = image::loadImage(full, {.maxSide = image::maxTextureSize()}, &error);
    if (img.empty()) {
        logWarning("texture: cannot load %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    // No pixel copy is kept, because path_, set next, lets rebuild read the file again.
    std::shared_ptr<Texture2D> tex = Texture2D::create(std::move(img), false);
    tex->path_ = full;
    byKey_[path] = tex;
    remember(tex);
    return tex;
}

std::shared_ptr<Texture2D> TextureCache::getTextureForKey(const std::string& key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    byKey_.erase(key);
}

void TextureCache::removeAllTextures() {
    byKey_.clear();
}

std::shared_ptr<Texture2D> TextureCache::createTexture(image::Image img) {
    std::shared_ptr<Texture2D> tex = Texture2D::create(std::move(img), true);
    remember(tex);
    return tex;
}

void TextureCache::remember(const std::shared_ptr<Texture2D>& tex) {
    // Sweeps out expired references once more than 64 are listed, so short-lived textures do not
    // pile up.
    if (all_.size() > 64) std::erase_if(all_, [](const auto& w) { return w.expired(); });
    all_.push_back(tex);
}

int TextureCache::rebuildAll() {
    std::erase_if(all_, [](const auto& w) { return w.expired(); });
    int rebuilt = 0;
    for (auto& weak : all_) {
        if (auto tex = weak.lock(); tex && tex->rebuild()) ++rebuilt;
    }
    return rebuilt;
}

}  // namespace stage
