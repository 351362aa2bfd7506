/*
 * Copies a decoded RGBA picture into a new OpenGL ES texture, and asks the driver for its largest
 * texture side. Both functions need a current GL context.
 */
#include <GLES2/gl2.h>

#include "engine/image/Image.h"

namespace stage::image {

// Returns 0 when there is nothing to upload or no name is available. Otherwise the texture stays
// bound, and the caller must delete it.
uint32_t uploadTexture(const Image& img, bool mipmaps) {
    if (img.empty()) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The smaller levels are computed from level 0, so this must follow glTexImage2D.
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return name;
}

int maxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

}  // namespace stage::image
