#pragma once

#include <functional>
#include <string>

#include "puppet/framework/IPlatformManager.h"
#include "puppet/framework/TextureDesc.h"

namespace puppet::desktop {

// A texture this manager uploaded: deleted from the GL context with the record.
class DesktopTextureDesc : public framework::TextureDesc {
  public:
    DesktopTextureDesc(unsigned glName, std::string imagePath)
        : name(glName), path(std::move(imagePath)) {}
    ~DesktopTextureDesc() override;

    unsigned getGLName() const { return name; }
    const std::string& getPath() const { return path; }

  private:
    unsigned name;
    std::string path;
};

// Files from disk (paths as given), OpenGL runtime models from their bytes, PNG textures
// uploaded with mipmaps into the GL context current at the call and bound to the model. Every
// failure returns null and logs one line through the runtime's log naming the file and why.
class PlatformManager : public framework::IPlatformManager {
  public:
    // Makes a GL texture of an image file: its name, or 0 with *error set.
    using TextureLoader = std::function<unsigned(const char* path, std::string* error)>;

    // The default loader reads straight-alpha PNGs (premultiplying them) and uploads them with
    // mipmaps, trilinear filtering and clamped edges.
    PlatformManager();
    explicit PlatformManager(TextureLoader loader) : textureLoader(std::move(loader)) {}

    unsigned char* loadBytes(const char* path, unsigned int* size) override;
    void releaseBytes(void* bytes) override;
    puppet::APuppetModel* loadPuppetModel(const char* path) override;
    framework::TextureDesc* loadTexture(puppet::APuppetModel* model, int no,
                                        const char* path) override;
    void log(const char* text) override;

  private:
    TextureLoader textureLoader;
};

}  // namespace puppet::desktop
