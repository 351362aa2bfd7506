/*
 * Keeps the drawing state of a model in plain memory, without calling the graphics API. Texture
 * settings sit in a table indexed by texture number, where null marks a slot without settings; the
 * setters go through getTextureInfo and ignore such slots.
 */
#include "puppet/core/gl/DrawParam.h"

#include <cstring>

#include "puppet/core/memory/UtMemory.h"

namespace puppet {

namespace {

float clamp01(float v) {
    // With v <= 0 as the test, NaN would fail both comparisons and come out as 1.
    if (!(v > 0.0f)) return 0.0f;  // NaN too
    return v < 1.0f ? v : 1.0f;
}

}  // namespace

DrawParam::DrawParam()
    : textureInfos(new (UtMemory::tmpMemoryParam) RtVector<TextureInfo*>(
          UtMemory::tmpMemoryParam, DEFAULT_FIXED_TEXTURE_COUNT, DEFAULT_FIXED_TEXTURE_COUNT)) {
    for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

DrawParam::~DrawParam() {
    // Empty slots are null, and deleting null does nothing.
    for (TextureInfo* info : *textureInfos) delete info;
    delete textureInfos;
}

void DrawParam::setBaseColor(float alpha, float red, float green, float blue) {
    baseColor[0] = clamp01(alpha);
    baseColor[1] = clamp01(red);
    baseColor[2] = clamp01(green);
    baseColor[3] = clamp01(blue);
}

void DrawParam::setMatrix(const float* m) {
    // Copies all 16 floats, so later changes to the caller's array have no effect.
    std::memcpy(matrix, m, sizeof(matrix));
}

TextureInfo* DrawParam::getTextureInfo(int no) const {
    if (no < 0 || no >= textureInfos->size()) return nullptr;
    return (*textureInfos)[no];
}

bool DrawParam::enabledTextureInfo(int no) const {
    return getTextureInfo(no) != nullptr;
}

void DrawParam::setTextureColor(int no, float red, float green, float blue, float alpha) {
    if (TextureInfo* info = getTextureInfo(no)) {
        info->r = red;
        info->g = green;
        info->b = blue;
        info->a = alpha;
    }
}

void DrawParam::setTextureScale(int no, float scale) {
    if (TextureInfo* info = getTextureInfo(no)) info->scale = scale;
}

void DrawParam::setTextureInterpolate(int no, float value) {
    if (TextureInfo* info = getTextureInfo(no)) info->interpolate = value;
}

void DrawParam::setTextureBlendMode(int no, int mode) {
    if (TextureInfo* info = getTextureInfo(no)) info->blendMode = mode;
}

void DrawParam::resetTextureInfo(int no) {
    if (no < 0) return;
    // Number 40 in a table of 32 grows it to 41 slots, the new ones null.
    if (no >= textureInfos->size()) textureInfos->updateSize(no + 1, nullptr);
    delete (*textureInfos)[no];
    (*textureInfos)[no] = new (UtMemory::tmpMemoryParam) TextureInfo();
}

void DrawParam::releaseTextureInfo(int no) {
    if (no < 0 || no >= textureInfos->size()) return;
    delete (*textureInfos)[no];
    (*textureInfos)[no] = nullptr;
}

}  // namespace puppet
