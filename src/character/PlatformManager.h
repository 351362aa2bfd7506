#pragma once
// The framework's platform manager inside the app: files through the engine's file utilities
// (asset names along its search path), runtime models from their bytes, and textures through
// the engine's texture cache with mipmaps, trilinear filtering and clamped edges, so the
// engine rebuilds them with the rest after a GL context loss.
//
// Needs a running director (stage::Director::getInstance()); without one every load fails.
// Failures return null and log one line naming the file.

#include "puppet/framework/IPlatformManager.h"

class PlatformManager : public puppet::framework::IPlatformManager {
  public:
    unsigned char* loadBytes(const char* path, unsigned int* size) override;
    void releaseBytes(void* bytes) override;
    puppet::APuppetModel* loadPuppetModel(const char* path) override;
    puppet::framework::TextureDesc* loadTexture(puppet::APuppetModel* model, int no,
                                                const char* path) override;
    void log(const char* text) override;
};
