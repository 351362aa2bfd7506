/*
 * Connects a model to OpenGL ES 2 draw parameters that it creates and owns, so textures, colours
 * and the matrix set here are what the model context draws with. A frame calls update and then
 * draw, both handing the same draw parameters to the context. Both loaders go through loadInto and
 * differ only in where the model data comes from.
 */
#include "puppet/core/facade/PuppetModelOpenGL.h"

#include "puppet/core/Puppet.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/LoadInto.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/memory/UtMemory.h"

namespace puppet {

using detail::loadInto;

PuppetModelOpenGL::PuppetModelOpenGL()
    : drawParam(new (UtMemory::tmpMemoryParam) DrawParam_OpenGLES2()) {}

PuppetModelOpenGL::~PuppetModelOpenGL() {
    delete drawParam;
}

PuppetModelOpenGL* PuppetModelOpenGL::loadModel(const void* data, int size) {
    return loadInto<PuppetModelOpenGL>(
        [&](APuppetModel* m) { return loadModel_exe(m, data, size); });
}

PuppetModelOpenGL* PuppetModelOpenGL::loadModel(const RtString& path) {
    return loadInto<PuppetModelOpenGL>([&](APuppetModel* m) { return loadModel_exe(m, path); });
}

void PuppetModelOpenGL::setTexture(int textureNo, unsigned int glTexture) {
    drawParam->setTexture(textureNo, glTexture);
}

void PuppetModelOpenGL::setTextureColor(int textureNo, float r, float g, float b, float a) {
    drawParam->setTextureColor(textureNo, r, g, b, a);
}

int PuppetModelOpenGL::generateModelTextureNo() {
    return drawParam->generateModelTextureNo();
}

void PuppetModelOpenGL::releaseModelTextureNo(int no) {
    drawParam->releaseModelTextureNo(no);
}

DrawParam* PuppetModelOpenGL::getDrawParam() {
    return drawParam;
}

void PuppetModelOpenGL::setMatrix(const float* matrix) {
    drawParam->setMatrix(matrix);
}

void PuppetModelOpenGL::update() {
    // The base update must come first: preDraw then works with the meshes of this frame instead of
    // the last one.
    APuppetModel::update();
    modelContext->preDraw(*drawParam);
}

void PuppetModelOpenGL::draw() {
    modelContext->draw(*drawParam);
}

}  // namespace puppet
