#pragma once

#include <cstdint>

#include "puppet/core/draw/IDrawData.h"

namespace puppet {

// The textured mesh: triangles over points that are interpolated per pivot combination.
class DDTexture : public IDrawData {
  public:
    static constexpr int OPTION_COLOR = 0x1;
    static constexpr int OPTION_NO_CULLING = 0x20;

    DDTexture() { ++instanceCount; }
    ~DDTexture() override { --instanceCount; }

    void readV2(BReader& reader, MemoryParam* memory) override;
    int getType() const override { return TYPE_DD_TEXTURE; }

    IDrawContext* init(ModelContext& ctx) override;
    void setupInterpolate(ModelContext& ctx, IDrawContext* context) override;
    void setupTransform(ModelContext& ctx, IDrawContext* context) override;
    // Opacity = blended × part × parent deformer; nothing when outside the parameters. A
    // negative texture number becomes 1 for good.
    void draw(DrawParam& dp, ModelContext& ctx, IDrawContext* context) override;

    // Sets meshOptions and what follows from it (composition mode, culling).
    void setOptions(int options);

    int getTextureNo() const { return textureNo; }
    int getNumPoints() const { return numPoints; }
    int getNumPolygons() const { return triangleCount; }
    static int getInstanceCount() { return instanceCount; }

    int textureNo = -1;
    int numPoints = 0;
    int triangleCount = 0;
    int meshOptions = 0;
    // Present in the file when meshOptions has bit 0; kept, not used.
    int colorValue = 0;
    // 3·triangleCount point indices (graphics memory).
    uint16_t* indexArray = nullptr;
    // One array of numPoints x, y pairs per pivot combination.
    RtVector<float*>* pointsPerCombination = nullptr;
    // numPoints u, v pairs (graphics memory).
    float* uvCoords = nullptr;
    int compositionMode = 0;
    bool culling = true;

  private:
    static int instanceCount;
};

}  // namespace puppet
