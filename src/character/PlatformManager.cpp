/*
 * Loads files, models and textures for the puppet framework through the engine's director. Model
 * loading reads the file with loadBytes, builds the model and frees the buffer again; texture
 * loading goes through the texture cache and hands the GL name to the model. Failures are logged
 * here and reported as null.
 */
#include "character/PlatformManager.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "character/CharaTextureDesc.h"
#include "engine/core/Director.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/facade/PuppetModelOpenGL.h"
#include "puppet/core/util/UtDebug.h"

unsigned char* PlatformManager::loadBytes(const char* path, unsigned int* size) {
    // Cleared first, so the size is 0 on every failure path. An empty file also gives size 0 but a
    // non-null buffer, so test the pointer to detect failure.
    if (size) *size = 0;
    stage::Director* director = stage::Director::getInstance();
    std::optional<std::string> contents;
    if (director) contents = director->getFileUtils().getContents(path);
    if (!contents) {
        puppet::UtDebug::println("Cannot read %s", path);
        return nullptr;
    }
    // One spare byte, so an empty file still gives a buffer.
    auto* bytes = static_cast<unsigned char*>(std::malloc(contents->size() + 1));
    if (!bytes) return nullptr;
    std::memcpy(bytes, contents->data(), contents->size());
    if (size) *size = static_cast<unsigned int>(contents->size());
    return bytes;
}

void PlatformManager::releaseBytes(void* bytes) {
    // Pairs with the malloc in loadBytes; buffers from new must not come here.
    std::free(bytes);
}

puppet::APuppetModel* PlatformManager::loadPuppetModel(const char* path) {
    unsigned int size = 0;
    unsigned char* bytes = loadBytes(path, &size);
    if (!bytes) {
        puppet::Puppet::setError(puppet::Puppet::ERROR_LOAD_FILE);
        return nullptr;
    }
    puppet::PuppetModelOpenGL* model =
        puppet::PuppetModelOpenGL::loadModel(bytes, static_cast<int>(size));
    // Freed whether or not the model was built, before the result is checked.
    releaseBytes(bytes);
    if (!model) {
        const unsigned error = puppet::Puppet::getError();
        puppet::UtDebug::println("Cannot load model %s: error %u", path, error);
        puppet::Puppet::setError(error);  // still the caller's to read
    }
    return model;
}

puppet::framework::TextureDesc* PlatformManager::loadTexture(puppet::APuppetModel* model, int no,
                                                             const char* path) {
    stage::Director* director = stage::Director::getInstance();
    std::shared_ptr<stage::Texture2D> texture =
        director ? director->getTextureCache().addImage(path) : nullptr;
    if (!texture || texture->getName() == 0) {
        puppet::UtDebug::println("Cannot load texture %s", path);
        return nullptr;
    }
    // Kept on the texture, so a rebuild after a context loss sets them again.
    texture->generateMipmap();
    // The minifying filter reads the mip levels; in OpenGL ES a texture without a complete chain
    // samples as black under it.
    texture->setTexParameters(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE,
                              GL_CLAMP_TO_EDGE);
    texture->generateMipmap();
    glBindTexture(GL_TEXTURE_2D, 0);
    // A null model or one of another type gives null here: the texture is then not attached, but
    // the record is still returned.
    if (auto* gl = dynamic_cast<puppet::PuppetModelOpenGL*>(model))
        gl->setTexture(no, texture->getName());
    // The caller owns the record. The move leaves the local pointer empty, so the GL name has to
    // be read before it.
    return new CharaTextureDesc(std::move(texture), path);
}

void PlatformManager::log(const char* text) {
    puppet::UtDebug::println("%s", text);
}
