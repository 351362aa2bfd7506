#include "puppet/desktop/PlatformManager.h"

#include <GLES2/gl2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/image/Image.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet::desktop {

DesktopTextureDesc::~DesktopTextureDesc() {
    GLuint n = name;
    if (n) glDeleteTextures(1, &n);
}

unsigned char* PlatformManager::loadBytes(const char* path, unsigned int* size) {
    if (size) *size = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        UtDebug::println("Cannot read %s: %s", path, std::strerror(errno));
        return nullptr;
    }
    unsigned char* bytes = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length >= 0 && length <= 0x7fffffffL && std::fseek(file, 0, SEEK_SET) == 0) {
        // One spare byte, so an empty file still gives a buffer.
        bytes = static_cast<unsigned char*>(std::malloc(size_t(length) + 1));
        if (bytes && std::fread(bytes, 1, size_t(length), file) != size_t(length)) {
            std::free(bytes);
            bytes = nullptr;
        }
    }
    std::fclose(file);
    if (!bytes) {
        UtDebug::println("Cannot read %s: not a regular file or read error", path);
        return nullptr;
    }
    if (size) *size = unsigned(length);
    return bytes;
}

void PlatformManager::releaseBytes(void* bytes) {
    std::free(bytes);
}

puppet::APuppetModel* PlatformManager::loadPuppetModel(const char* path) {
    unsigned int size = 0;
    unsigned char* bytes = loadBytes(path, &size);
    if (!bytes) {
        Puppet::setError(Puppet::ERROR_LOAD_FILE);
        return nullptr;
    }
    auto* model = new APuppetModel();
    int error = APuppetModel::loadModel_exe(model, bytes, int(size));
    releaseBytes(bytes);
    if (error != 0) {
        UtDebug::println("Cannot load model %s: error %d", path, error);
        Puppet::setError(unsigned(error));
        delete model;
        return nullptr;
    }
    return model;
}

framework::TextureDesc* PlatformManager::loadTexture(puppet::APuppetModel* model, int no,
                                                     const char* path) {
    (void)model;
    (void)no;
    std::string error;
    stage::image::Image image = stage::image::loadPng(path, &error);
    if (image.empty()) {
        UtDebug::println("Cannot load texture %s: %s", path, error.c_str());
        return nullptr;
    }
    GLuint name = stage::image::uploadTexture(image, true);
    if (!name) {
        UtDebug::println("Cannot load texture %s: no GL context to upload it to", path);
        return nullptr;
    }
    // The upload left it bound with mipmaps, trilinear filtering and clamped edges.
    glBindTexture(GL_TEXTURE_2D, 0);
    return new DesktopTextureDesc(name, path);
}

void PlatformManager::log(const char* text) {
    UtDebug::println("%s", text);
}

}  // namespace puppet::desktop
