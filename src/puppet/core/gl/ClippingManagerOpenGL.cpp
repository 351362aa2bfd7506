/*
 * Draws the masks of one model into a texture that all managers share. init groups the clipped
 * meshes into clip contexts; setupClip then runs each frame, measuring the visible clipped meshes,
 * giving each context in use a channel and a place, and drawing its mask meshes there. The
 * matrices it leaves in each context map model units onto that place. The scratch matrices,
 * framebuffer pool, colour texture and frame counter are static, so the managers must run one
 * after another, with the GL context current.
 */
#include "puppet/core/gl/ClippingManagerOpenGL.h"

#include <GLES2/gl2.h>

#include <cfloat>

#include "puppet/core/Puppet.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/draw/DDTextureContext.h"
#include "puppet/core/draw/IDrawData.h"
#include "puppet/core/gl/ClipContext.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/type/RtMatrix44.h"
#include "puppet/core/type/RtRect.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

bool ClippingManagerOpenGL::storedReady = false;
RtMatrix44* ClippingManagerOpenGL::tmpModelToViewMatrix = nullptr;
RtMatrix44* ClippingManagerOpenGL::tmpMatrix2 = nullptr;
RtMatrix44* ClippingManagerOpenGL::tmpMatrixForMask = nullptr;
RtMatrix44* ClippingManagerOpenGL::tmpMatrixForDraw = nullptr;
RtRectF* ClippingManagerOpenGL::tmpBoundsOnModel = nullptr;
RtVector<RenderTextureRes*>* ClippingManagerOpenGL::maskTextures = nullptr;
unsigned int ClippingManagerOpenGL::colorBuffer = 0;
// Advances once per setupClip call of any manager, including calls that find nothing to mask.
long long ClippingManagerOpenGL::curFrameNo = 0;
// Counts the mask framebuffers made so far; releasing them does not lower it.
int ClippingManagerOpenGL::totalTexCount = 0;
const float ClippingManagerOpenGL::CHANNEL_COLORS[4][4] = {
    {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

ClippingManagerOpenGL::ClippingManagerOpenGL(MemoryParam* memory)
    : clipContextList(new (memory) RtVector<ClipContext*>(memory)) {
    // Only the first manager makes the shared objects; later ones find them ready.
    if (!storedReady) initStored();
}

ClippingManagerOpenGL::~ClippingManagerOpenGL() {
    for (ClipContext* c : *clipContextList) delete c;
    delete clipContextList;
}

void ClippingManagerOpenGL::initStored() {
    MemoryParam* m = UtMemory::staticMemoryParam;
    tmpModelToViewMatrix = new (m) RtMatrix44();
    tmpMatrix2 = new (m) RtMatrix44();
    tmpMatrixForMask = new (m) RtMatrix44();
    tmpMatrixForDraw = new (m) RtMatrix44();
    tmpBoundsOnModel = new (m) RtRectF();
    maskTextures = new (m) RtVector<RenderTextureRes*>(m);
    storedReady = true;
}

// Must run with the GL context that made the names still current. A second call returns at once
// because storedReady is false by then.
void ClippingManagerOpenGL::releaseStored_notForClientCall() {
    if (!storedReady) return;
    for (RenderTextureRes* r : *maskTextures) {
        // An entry whose framebuffer was already given up holds 0 and has nothing to delete in GL.
        if (r->frameBuffer) glDeleteFramebuffers(1, &r->frameBuffer);
        delete r;
    }
    if (colorBuffer) glDeleteTextures(1, &colorBuffer);
    colorBuffer = 0;
    delete maskTextures;
    delete tmpBoundsOnModel;
    delete tmpMatrixForDraw;
    delete tmpMatrixForMask;
    delete tmpMatrix2;
    delete tmpModelToViewMatrix;
    maskTextures = nullptr;
    tmpBoundsOnModel = nullptr;
    tmpMatrixForDraw = tmpMatrixForMask = tmpMatrix2 = tmpModelToViewMatrix = nullptr;
    storedReady = false;
}

void ClippingManagerOpenGL::abandonStored_notForClientCall() {
    if (storedReady) {
        // With the names set to 0, the release below skips its GL deletes. In a new context the
        // same numbers could belong to the host's own objects.
        for (RenderTextureRes* r : *maskTextures) r->frameBuffer = 0;
    }
    colorBuffer = 0;
    releaseStored_notForClientCall();
}

const float* ClippingManagerOpenGL::getChannelFlagAsColor(int channel) {
    // The mask keeps the index inside the table: 5 gives channel 1.
    return CHANNEL_COLORS[channel & 3];
}

// meshList and meshContexts run in parallel: entry i of both is the same mesh. The ClipContext
// constructor looks up mesh indices in ctx, so ctx must already know its meshes.
void ClippingManagerOpenGL::init(MemoryParam* memory, ModelContext& ctx,
                                 RtVector<IDrawData*>* meshList,
                                 RtVector<IDrawContext*>* meshContexts) {
    for (int i = 0; i < meshList->size(); ++i) {
        IDrawData* mesh = (*meshList)[i];
        RtVector<DrawDataID*>* ids = mesh->clipMeshIds;
        if (!ids || ids->empty()) continue;
        ClipContext* found = nullptr;
        for (ClipContext* c : *clipContextList) {
            // The first mesh to name a set creates its context and later meshes join it, so
            // contexts stand in order of first use. setupLayoutBounds hands out places in that
            // order.
            if (c->isSameSet(ids)) {
                found = c;
                break;
            }
        }
        if (!found) {
            found = new (memory) ClipContext(memory, this, ctx, ids);
            clipContextList->push_back(found);
        }
        found->addClippedDrawData(mesh->getDrawDataID(), i);
        (*meshContexts)[i]->clipContext = found;
    }
}

// Finds the box around all clipped meshes that can be seen this frame and marks the context as in
// use if there is one. It reads the current draw points, so the meshes must be updated before.
void ClippingManagerOpenGL::calcClippedDrawTotalBounds(ModelContext& ctx, ClipContext& cc) {
    // The lower limit is -FLT_MAX because FLT_MIN is the smallest positive float, and negative
    // coordinates would never replace it.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    bool any = false;
    for (ClippedDrawContext* clipped : *cc.clippedMeshList) {
        IDrawContext* context = ctx.getDrawContext(clipped->drawDataIndex);
        // Hidden meshes do not widen the box, which leaves more mask pixels for the visible ones.
        // When all are hidden, the set costs no mask drawing.
        if (!context->available || context->outsideRange) continue;
        IDrawData* mesh = ctx.getDrawData(clipped->drawDataIndex);
        if (mesh->getType() != IDrawData::TYPE_DD_TEXTURE) continue;
        int n = static_cast<DDTexture*>(mesh)->getNumPoints();
        const float* p = static_cast<DDTextureContext*>(context)->drawPoints;
        if (n <= 0 || !p) continue;
        for (int k = 0; k < n; ++k) {
            // Points are stored as x, y pairs, so point 3 is at p[6] and p[7].
            float x = p[2 * k], y = p[2 * k + 1];
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
        any = true;
    }
    if (any) {
        cc.clippedBounds.setRect(minX, minY, maxX - minX, maxY - minY);
        cc.isUsing = true;
    } else {
        cc.clippedBounds.setRect(0, 0, 0, 0);
        cc.isUsing = false;
    }
}

void ClippingManagerOpenGL::setupLayoutBounds(int count) {
    // The first channels take the remainder: 6 contexts give perChannel 1 and extra 2, so the
    // channels hold 2, 2, 1 and 1.
    int perChannel = count / 4;
    int extra = count % 4;
    int next = 0;  // position among the contexts in use
    int listIndex = 0;
    for (int channel = 0; channel < 4; ++channel) {
        int places = perChannel + (channel < extra ? 1 : 0);
        if (places > 9) {
            UtDebug::println("not supported mask count : %d", places);
            // The contexts of this channel get no place: skip past them.
            for (int skipped = 0; skipped < places && listIndex < clipContextList->size();
                 ++listIndex) {
                if ((*clipContextList)[listIndex]->isUsing) ++skipped;
            }
            next += places;
            continue;
        }
        for (int j = 0; j < places; ++j, ++next) {
            // listIndex carries on from channel to channel, so each context in use is met once and
            // unused ones take no place.
            while (listIndex < clipContextList->size() && !(*clipContextList)[listIndex]->isUsing)
                ++listIndex;
            if (listIndex >= clipContextList->size()) return;
            ClipContext& cc = *(*clipContextList)[listIndex++];
            cc.maskChannel = channel;
            if (places == 1) {
                cc.layoutBounds.setRect(0, 0, 1, 1);
            } else if (places == 2) {
                cc.layoutBounds.setRect(float(j) * 0.5f, 0, 0.5f, 1);
            } else if (places <= 4) {
                // With 3 or 4 places the channel is cut into quarters, filled row by row: j = 2
                // gives x 0, y 0.5.
                cc.layoutBounds.setRect(float(j % 2) * 0.5f, float(j / 2) * 0.5f, 0.5f, 0.5f);
            } else {
                // With 5 to 9 places it is cut into ninths: j = 5 gives column 2, row 1, so x is
                // 2/3 and y is 1/3.
                cc.layoutBounds.setRect(float(j % 3) / 3.0f, float(j / 3) / 3.0f, 1.0f / 3.0f,
                                        1.0f / 3.0f);
            }
        }
    }
}

unsigned int ClippingManagerOpenGL::getMaskRenderTexture() {
    // Any live framebuffer of the pool will do, since every mask pass clears it before drawing.
    // The stamp marks it as used in this frame.
    for (RenderTextureRes* r : *maskTextures) {
        if (r->frameBuffer) {
            r->frameNo = curFrameNo;
            return r->frameBuffer;
        }
    }
    int size = Puppet::getClippingMaskBufferSize();
    GLint previousTexture = 0, previousFrameBuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    GLuint texture = 0, frameBuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Null allocates the storage without filling it; the clear in setupClip gives it its first
    // contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The default minifying filter needs mipmaps, and without them the texture would be incomplete
    // and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFrameBuffer));
    // One colour texture serves the pool: an older one would no longer be sampled.
    if (colorBuffer) glDeleteTextures(1, &colorBuffer);
    colorBuffer = texture;
    maskTextures->push_back(new (UtMemory::staticMemoryParam)
                                RenderTextureRes(frameBuffer, curFrameNo));
    ++totalTexCount;
    return frameBuffer;
}

void ClippingManagerOpenGL::releaseUnusedRenderTextures() {
    if (!storedReady) return;
    for (RenderTextureRes* r : *maskTextures) {
        // A framebuffer last used in frame 10 goes when the counter stands at 12. The entry stays
        // in the pool with name 0, which getMaskRenderTexture passes over.
        if (r->frameBuffer && curFrameNo - r->frameNo == 2) {
            glDeleteFramebuffers(1, &r->frameBuffer);
            r->frameBuffer = 0;
            r->frameNo = -100;
        }
    }
}

void ClippingManagerOpenGL::setupClip(ModelContext& ctx, DrawParam_OpenGLES2* dp) {
    if (!storedReady) initStored();  // after reloadShader the shared objects come back here
    ++curFrameNo;
    int inUse = 0;
    // All sets are measured before any is placed, because the size of a place depends on how many
    // are in use.
    for (ClipContext* cc : *clipContextList) {
        calcClippedDrawTotalBounds(ctx, *cc);
        if (cc->isUsing) ++inUse;
    }
    // No GL state has been changed yet, so there is nothing to restore.
    if (inUse == 0) return;

    GLint viewport[4];
    GLint previousFrameBuffer = 0;
    GLfloat clearColor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    // Not part of the host's saved state, yet the host's own clear depends on it.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    int size = Puppet::getClippingMaskBufferSize();
    glViewport(0, 0, size, size);
    currentFrameBuffer = getMaskRenderTexture();
    dp->setupDraw();
    setupLayoutBounds(inUse);
    // getMaskRenderTexture puts the previous framebuffer back after creating one, so the mask
    // framebuffer is bound here. The single clear covers all channels and places, and must stay
    // outside the loop or it would wipe the masks already drawn.
    glBindFramebuffer(GL_FRAMEBUFFER, currentFrameBuffer);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    for (ClipContext* cc : *clipContextList) {
        // A set not in use has empty bounds (its scale would divide by zero) and draws nothing.
        if (!cc->isUsing) continue;
        RtRectF& bounds = *tmpBoundsOnModel;
        bounds.setRect(cc->clippedBounds);
        // Adds a margin so the meshes stay off the border of their place, where linear filtering
        // could mix in a neighbouring mask. A box of 200 by 100 is expanded by 10 and 5.
        bounds.expand(bounds.width * 0.05f, bounds.height * 0.05f);
        const RtRectF& layout = cc->layoutBounds;
        float sx = layout.width / bounds.width;
        float sy = layout.height / bounds.height;

        // Moves the box to the origin, scales it and shifts it to its place. With bounds x 100,
        // width 200 and layout x 0.5, width 0.5, sx is 0.0025, so 100 lands on 0.5 and 300 on 1.
        RtMatrix44& forDraw = *tmpMatrixForDraw;
        forDraw.identity();
        forDraw.translate(layout.x, layout.y, 0);
        forDraw.scale(sx, sy, 1);
        forDraw.translate(-bounds.x, -bounds.y, 0);
        // Takes the same place from texture space 0 to 1 into clip space -1 to 1: 0.5 becomes 0
        // and 1 stays 1.
        RtMatrix44& forMask = *tmpMatrixForMask;
        forMask.identity();
        forMask.translate(-1, -1, 0);
        forMask.scale(2, 2, 1);
        RtMatrix44::mult(forMask.getArray(), forDraw.getArray(), forMask.getArray());
        // Copied out because the next set overwrites the scratch matrices.
        forDraw.getCopyMatrix(cc->matrixForDraw);
        forMask.getCopyMatrix(cc->matrixForMask);

        for (int index : *cc->maskMeshIndices) {
            if (index < 0) continue;
            IDrawContext* context = ctx.getDrawContext(index);
            // Only a mesh outside its parameters leaves the mask; an unavailable parent still
            // lets its last points draw.
            dp->setClipBufPre_clipContextForMask(cc);
            ctx.getDrawData(index)->draw(*dp, ctx, context);
        }
    }

    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFrameBuffer));
    // Draws after the mask pass must no longer find a mask context.
    dp->setClipBufPre_clipContextForMask(nullptr);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

}  // namespace puppet
