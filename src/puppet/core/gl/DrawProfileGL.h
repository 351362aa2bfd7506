#pragma once

namespace puppet {

// Saves the host's OpenGL state that model drawing changes and puts it back afterwards; the
// host brackets each model draw with preDraw and postDraw. Blend factors, viewport and
// framebuffer are not saved (the mask pass restores its own viewport and framebuffer).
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
};

}  // namespace puppet
