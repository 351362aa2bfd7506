#pragma once
// The large model drawn headless at 1024 × 1024, as a frame loop runs it: parameters moved,
// update, matrix, draw (bracketed by the host-state save and restore), finish.

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../support/LargeModel.h"
#include "engine/gl/HeadlessContext.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/facade/PuppetModelOpenGL.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/gl/DrawProfileGL.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"

namespace puppet::bench {

constexpr int PICTURE = 1024;

class LargeScene {
  public:
    explicit LargeScene(int clipSets) {
        std::string error;
        // One context for every scene: the runtime's programs and mask texture are
        // process-wide and belong to the context they were made in.
        if (!context) context = stage::gl::HeadlessContext::create(PICTURE, PICTURE, &error);
        if (!context) die("no GL context: " + error);
        std::string text = buildModelText(clipSets);
        ModelImpl* impl = ModelText::fromJson(text.data(), int(text.size()), &error);
        if (!impl) die("model text refused: " + error);
        std::vector<uint8_t> bytes = ModelWriter::write(*impl, 11);
        delete impl;
        model.reset(PuppetModelOpenGL::loadModel(bytes.data(), int(bytes.size())));
        if (!model) die("generated model does not load");
        // A 1024 × 1024 atlas with mipmaps, as the character manager sets one up.
        std::vector<uint8_t> pixels(size_t(PICTURE) * PICTURE * 4, 200);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, PICTURE, PICTURE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        model->setTexture(0, texture);
        // The canvas (1024 × 1024) fills the picture.
        for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        matrix[0] = 2.0f / 1024;
        matrix[5] = -2.0f / 1024;
        matrix[12] = -1;
        matrix[13] = 1;
        for (int i = 0; i < PARAMS; ++i) paramNames.push_back("P" + std::to_string(i));
        setFrame(0);
        model->update();
    }
    ~LargeScene() {
        model.reset();
        glDeleteTextures(1, &texture);
        DrawParam_OpenGLES2::reloadShader();
    }

    // Values that move every frame and avoid the pivots (as the update benchmark moves them).
    void setFrame(int frame) {
        for (int i = 0; i < PARAMS; ++i) {
            float v = 0.9f * std::sin(0.05f * float(frame) + 0.7f * float(i)) + 0.013f;
            model->setParamFloat(paramNames[size_t(i)].c_str(), v);
        }
    }

    void update(int frame) {
        setFrame(frame);
        model->update();
    }

    void draw() {
        glViewport(0, 0, PICTURE, PICTURE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        model->setMatrix(matrix);
        DrawProfileGL::preDraw();
        model->draw();
        DrawProfileGL::postDraw();
    }

    static void die(const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::abort();
    }

    static inline std::unique_ptr<stage::gl::HeadlessContext> context;
    std::unique_ptr<PuppetModelOpenGL> model;
    GLuint texture = 0;
    float matrix[16];
    std::vector<std::string> paramNames;
};

}  // namespace puppet::bench
