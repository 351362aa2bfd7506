#include "character/CharaTextureDesc.h"

#include "engine/core/Director.h"

CharaTextureDesc::CharaTextureDesc(std::shared_ptr<stage::Texture2D> tex, std::string imagePath)
    : texture(std::move(tex)), path(std::move(imagePath)) {}

CharaTextureDesc::~CharaTextureDesc() {
    // At shutdown the director may already be gone, and its cache with it.
    if (stage::Director* director = stage::Director::getInstance())
        director->getTextureCache().removeTextureForKey(path);
}
