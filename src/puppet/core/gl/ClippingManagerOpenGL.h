#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class ClipContext;
class DrawParam_OpenGLES2;
class IDrawContext;
class IDrawData;
class MemoryParam;
class ModelContext;
class RtMatrix44;
class RtRectF;

// A mask framebuffer of the shared pool and the frame it was last used in.
class RenderTextureRes : public RtObject {
  public:
    RenderTextureRes(unsigned int fb, long long frame) : frameBuffer(fb), frameNo(frame) {}
    unsigned int frameBuffer;
    long long frameNo;
};

// The clipping masks of one model. Meshes clipped by the same set of meshes share a
// ClipContext; once a frame, before the ordinary drawing, every set in use draws its clipping
// meshes into its own place of one shared S × S mask texture: one of the four colour channels
// and, with more than one set on a channel, a half, quarter or ninth of it (up to 36 sets).
// Cost: one framebuffer bind, one clear and one draw per clipping mesh per frame, nothing when
// no clipped mesh is visible.
class ClippingManagerOpenGL : public RtObject {
  public:
    explicit ClippingManagerOpenGL(MemoryParam* memory);
    ~ClippingManagerOpenGL() override;
    ClippingManagerOpenGL(const ClippingManagerOpenGL&) = delete;
    ClippingManagerOpenGL& operator=(const ClippingManagerOpenGL&) = delete;

    // Makes the clip contexts of the meshes that name clipping meshes.
    void init(MemoryParam* memory, ModelContext& ctx, RtVector<IDrawData*>* meshList,
              RtVector<IDrawContext*>* meshContexts);
    // The mask pass of this frame (restores the viewport and framebuffer it changes).
    void setupClip(ModelContext& ctx, DrawParam_OpenGLES2* dp);

    int getClipContextCount() const { return clipContextList->size(); }
    ClipContext* getClipContext(int i) const { return (*clipContextList)[i]; }

    // (1,0,0,0), (0,1,0,0), (0,0,1,0), (0,0,0,1) for channels 0 to 3 (red to alpha).
    static const float* getChannelFlagAsColor(int channel);
    // The mask colour texture (0 before the first mask pass).
    static unsigned int getColorBuffer() { return colorBuffer; }
    static int getTotalTexCount() { return totalTexCount; }
    // Deletes pool framebuffers last used exactly two frames ago; drawing never calls it.
    static void releaseUnusedRenderTextures();
    // Releases the shared objects (scratch matrices, the mask framebuffers and texture); they
    // are made again with the next manager.
    static void releaseStored_notForClientCall();
    // After a context loss: forgets the mask framebuffers and texture without deleting them
    // (their names died with the old context), then releases the shared objects.
    static void abandonStored_notForClientCall();

  private:
    static void initStored();
    unsigned int getMaskRenderTexture();
    void calcClippedDrawTotalBounds(ModelContext& ctx, ClipContext& cc);
    // Hands a channel and a place to each of the `count` contexts in use, in list order.
    void setupLayoutBounds(int count);

    RtVector<ClipContext*>* clipContextList;
    unsigned int currentFrameBuffer = 0;

    static bool storedReady;
    static RtMatrix44* tmpModelToViewMatrix;
    static RtMatrix44* tmpMatrix2;
    static RtMatrix44* tmpMatrixForMask;
    static RtMatrix44* tmpMatrixForDraw;
    static RtRectF* tmpBoundsOnModel;
    static RtVector<RenderTextureRes*>* maskTextures;
    static unsigned int colorBuffer;
    static long long curFrameNo;
    static int totalTexCount;
    static const float CHANNEL_COLORS[4][4];
};

}  // namespace puppet
