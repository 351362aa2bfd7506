#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class ClipContext;
class DrawDataID;

// Per-texture-number settings. Only red, green, blue and scale take part in drawing; alpha,
// interpolate and the blend mode are kept for the host.
class TextureInfo : public RtObject {
  public:
    float a = 1.0f, r = 1.0f, g = 1.0f, b = 1.0f;
    float scale = 1.0f;
    float interpolate = 1.0f;
    int blendMode = 0;
};

// The drawing settings of one model: texture table, base colour, model-to-clip matrix,
// premultiplied alpha, anisotropy and the culling switch each mesh sets before it draws. The
// graphics API lives in the subclass; this class only keeps state.
class DrawParam : public RtObject {
  public:
    static constexpr int DEFAULT_FIXED_TEXTURE_COUNT = 32;

    DrawParam();
    ~DrawParam() override;
    DrawParam(const DrawParam&) = delete;
    DrawParam& operator=(const DrawParam&) = delete;

    virtual void setupDraw() {}
    // After the last mesh of a model draw.
    virtual void finishDraw() {}
    virtual void drawTexture(int textureNo, int indexCount, int numPoints, unsigned short* indices,
                             float* points, float* uvs, float opacity, int compositionMode) = 0;
    virtual int generateModelTextureNo() { return -1; }
    virtual void releaseModelTextureNo(int) {}
    // Each value clamped to [0, 1].
    virtual void setBaseColor(float alpha, float red, float green, float blue);
    virtual bool enableDrawTexture(int) { return false; }

    void setCulling(bool on) { culling = on; }
    bool isCulling() const { return culling; }
    // 16 floats, column-major.
    void setMatrix(const float* m);
    const float* getMatrix() const { return matrix; }
    void setPremultipliedAlpha(bool on) { premultipliedAlpha = on; }
    bool isPremultipliedAlpha() const { return premultipliedAlpha; }
    void setAnisotropy(int n) { anisotropy = n; }
    int getAnisotropy() const { return anisotropy; }

    // Settings of a texture number; each changes nothing when the slot has no settings.
    void setTextureColor(int no, float red, float green, float blue, float alpha);
    void setTextureScale(int no, float scale);
    void setTextureInterpolate(int no, float value);
    void setTextureBlendMode(int no, int mode);
    bool enabledTextureInfo(int no) const;
    TextureInfo* getTextureInfo(int no) const;

    void setpCurrentDrawDataID(DrawDataID* id) { currentDrawDataID = id; }
    DrawDataID* getpCurrentDrawDataID() const { return currentDrawDataID; }
    void setClipBufPre_clipContextForMask(ClipContext* c) { clipBufPre_clipContextMask = c; }
    ClipContext* getClipBufPre_clipContextMask() const { return clipBufPre_clipContextMask; }
    void setClipBufPre_clipContextForDraw(ClipContext* c) { clipBufPre_clipContextDraw = c; }
    ClipContext* getClipBufPre_clipContextDraw() const { return clipBufPre_clipContextDraw; }

    float baseAlpha() const { return baseColor[0]; }
    float baseRed() const { return baseColor[1]; }
    float baseGreen() const { return baseColor[2]; }
    float baseBlue() const { return baseColor[3]; }

  protected:
    // Replaces the settings of a slot (growing the table as needed) with fresh defaults.
    void resetTextureInfo(int no);
    void releaseTextureInfo(int no);

    int firstSlotForModels = DEFAULT_FIXED_TEXTURE_COUNT;
    float baseColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // alpha, red, green, blue
    bool culling = true;
    float matrix[16];
    bool premultipliedAlpha = true;
    int anisotropy = -1;
    RtVector<TextureInfo*>* textureInfos;
    DrawDataID* currentDrawDataID = nullptr;
    ClipContext* clipBufPre_clipContextMask = nullptr;
    ClipContext* clipBufPre_clipContextDraw = nullptr;
};

}  // namespace puppet
