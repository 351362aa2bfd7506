#pragma once
// A texture of the character, kept in the engine's texture cache under its image path. The
// record holds the texture itself, so it lives as long as the record even when the cache lets
// go of it; deleting the record takes the path out of the cache.

#include <memory>
#include <string>

#include "engine/core/Texture2D.h"
#include "puppet/framework/TextureDesc.h"

class CharaTextureDesc : public puppet::framework::TextureDesc {
  public:
    CharaTextureDesc(std::shared_ptr<stage::Texture2D> texture, std::string path);
    ~CharaTextureDesc() override;

    stage::Texture2D* getTexture() const { return texture.get(); }
    const std::string& getPath() const { return path; }

  private:
    std::shared_ptr<stage::Texture2D> texture;
    std::string path;
};
