#pragma once

namespace puppet {
class APuppetModel;
}

namespace puppet::framework {

class TextureDesc;

// What the framework needs from its host: whole files, runtime models and textures. Failures
// are quiet: null results, and the implementation logs which file and why.
class IPlatformManager {
  public:
    virtual ~IPlatformManager() = default;

    // The whole file, its length through `size`; null when it cannot be read.
    virtual unsigned char* loadBytes(const char* path, unsigned int* size) = 0;
    virtual void releaseBytes(void* bytes) = 0;
    // A loaded runtime model (owned by the caller), or null with Puppet::getError set.
    virtual puppet::APuppetModel* loadPuppetModel(const char* path) = 0;
    // Loads the image and binds it as texture `no` of `model`; the record (owned by the
    // caller) releases the texture when deleted. Null when the image cannot be loaded.
    virtual TextureDesc* loadTexture(puppet::APuppetModel* model, int no, const char* path) = 0;
    virtual void log(const char* text) = 0;
};

}  // namespace puppet::framework
