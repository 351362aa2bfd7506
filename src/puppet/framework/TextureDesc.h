#pragma once

namespace puppet::framework {

// A loaded texture; subclasses release it in their destructor.
class TextureDesc {
  public:
    TextureDesc() = default;
    virtual ~TextureDesc() = default;
    TextureDesc(const TextureDesc&) = delete;
    TextureDesc& operator=(const TextureDesc&) = delete;
};

}  // namespace puppet::framework
