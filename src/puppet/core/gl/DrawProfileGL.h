#pragma once

namespace puppet {

// Saves the host's OpenGL state that model drawing changes and puts it back afterwards; the
// host brackets each model draw with preDraw and postDraw. Besides what the meshes change
// (program, buffers, textures, attribute arrays, enables, winding, colour mask, blend factors
// and equations) it keeps what the mask pass touches (framebuffer, viewport, clear colour) and
// the scissor box, so a host that relies on any of them finds it as it left it.
class DrawProfileGL {
  public:
    static void preDraw();
    static void postDraw();

  private:
    static int lastArrayBufferBinding;
    static int lastElementArrayBufferBinding;
    static int lastProgram;
    static int lastActiveTexture;
    static int lastTexture0Binding2D;
    static int lastTexture1Binding2D;
    static int lastVertexAttribArrayEnabled[4];
    static bool lastScissorTest;
    static bool lastStencilTest;
    static bool lastDepthTest;
    static bool lastCullFace;
    static bool lastBlend;
    static int lastFrontFace;
    static bool lastColorMask[4];
    static int lastBlendSrcRgb;
    static int lastBlendDstRgb;
    static int lastBlendSrcAlpha;
    static int lastBlendDstAlpha;
    static int lastBlendEquationRgb;
    static int lastBlendEquationAlpha;
    static int lastFramebuffer;
    static int lastViewport[4];
    static int lastScissorBox[4];
    static float lastClearColor[4];
};

}  // namespace puppet
