#pragma once
// Textures by key (the asset path they were loaded from). Every texture made
// through the cache, keyed or not, is remembered weakly so that all of them
// can be rebuilt after the GL context was recreated.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Texture2D.h"

namespace stage {

class FileUtils;

class TextureCache {
  public:
    explicit TextureCache(const FileUtils& files) : files_(files) {}

    // Loads (once) the PNG `path` names; null and one log line when it is
    // missing or unreadable.
    std::shared_ptr<Texture2D> addImage(const std::string& path);
    std::shared_ptr<Texture2D> getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // A texture outside the key table (labels, captures), still rebuilt
    // after a context loss.
    std::shared_ptr<Texture2D> createTexture(image::Image img);

    // After a context loss: forget the dead GL names and build every live
    // texture again. Returns how many were rebuilt.
    int rebuildAll();
    size_t size() const { return byKey_.size(); }

  private:
    void remember(const std::shared_ptr<Texture2D>& tex);

    const FileUtils& files_;
    std::unordered_map<std::string, std::shared_ptr<Texture2D>> byKey_;
    std::vector<std::weak_ptr<Texture2D>> all_;
};

}  // namespace stage
