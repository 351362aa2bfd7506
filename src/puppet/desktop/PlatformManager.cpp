/*
 * Connects the framework to the desktop: it reads files with stdio, builds OpenGL models from
 * their bytes and turns images into textures through a replaceable loader. loadPuppetModel uses
 * loadBytes and releaseBytes for its file, while loadTexture returns a record that owns the GL
 * name. Failures are logged here and also reported to the caller as null.
 */
#include "puppet/desktop/PlatformManager.h"

#include <GLES2/gl2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/image/Image.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/facade/PuppetModelOpenGL.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet::desktop {

DesktopTextureDesc::~DesktopTextureDesc() {
    // Deleting the name needs the GL context it was made in to be current, so the record has to go
    // before that context does.
    GLuint n = name;
    if (n) glDeleteTextures(1, &n);
}

namespace {

unsigned loadStraightPng(const char* path, std::string* error) {
    stage::image::Image image = stage::image::loadPng(path, error);
    if (image.empty()) return 0;
    GLuint name = stage::image::uploadTexture(image, true);
    if (!name) *error = "no GL context to upload it to";
    // Unbinds the new texture so that later texture calls do not change it by accident.
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

}  // namespace

PlatformManager::PlatformManager() : textureLoader(loadStraightPng) {}

unsigned char* PlatformManager::loadBytes(const char* path, unsigned int* size) {
    // Cleared first, so each failure path below leaves the caller with a size of 0.
    if (size) *size = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        UtDebug::println("Cannot read %s: %s", path, std::strerror(errno));
        return nullptr;
    }
    unsigned char* bytes = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // A stream that cannot seek keeps length at -1. The upper bound keeps the size within the int
    // that loadPuppetModel casts it to.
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
    PuppetModelOpenGL* model = PuppetModelOpenGL::loadModel(bytes, int(size));
    // Given back before the result is checked, so success and failure both release the file.
    releaseBytes(bytes);
    if (!model) {
        // The code is read for the log line and then stored again, because
        // BaseModel::loadModelData reads it after this call to build its own message.
        unsigned error = Puppet::getError();
        UtDebug::println("Cannot load model %s: error %u", path, error);
        Puppet::setError(error);  // still the caller's to read
    }
    return model;
}

framework::TextureDesc* PlatformManager::loadTexture(puppet::APuppetModel* model, int no,
                                                     const char* path) {
    std::string error;
    unsigned name = textureLoader(path, &error);
    if (!name) {
        UtDebug::println("Cannot load texture %s: %s", path, error.c_str());
        return nullptr;
    }
    // Only GL models draw; the texture still belongs to the record.
    if (auto* gl = dynamic_cast<PuppetModelOpenGL*>(model)) gl->setTexture(no, name);
    // From here the record owns the GL name; the model only holds the number, so the record must
    // outlive any drawing with it.
    return new DesktopTextureDesc(name, path);
}

void PlatformManager::log(const char* text) {
    UtDebug::println("%s", text);
}

}  // namespace puppet::desktop
