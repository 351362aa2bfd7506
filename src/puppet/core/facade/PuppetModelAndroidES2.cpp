/*
 * Connects a model to OpenGL ES 2 draw parameters that it creates and owns, and passes texture and
 * draw calls on to them. Loading goes through loadInto, which deletes the half-made model and
 * returns null when loadModel_exe gives an error code.
 */
#include "puppet/core/facade/PuppetModelAndroidES2.h"

#include "puppet/core/Puppet.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/LoadInto.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/memory/UtMemory.h"

namespace puppet {

using detail::loadInto;

PuppetModelAndroidES2::PuppetModelAndroidES2()
    : drawParam(new (UtMemory::tmpMemoryParam) DrawParam_OpenGLES2()) {}

PuppetModelAndroidES2::~PuppetModelAndroidES2() {
    // Pointers handed out by getDrawParam end with the model.
    delete drawParam;
}

PuppetModelAndroidES2* PuppetModelAndroidES2::loadModel(const void* data, int size) {
    return loadInto<PuppetModelAndroidES2>(
        [&](APuppetModel* m) { return loadModel_exe(m, data, size); });
}

PuppetModelAndroidES2* PuppetModelAndroidES2::loadModel(const RtString& path) {
    return loadInto<PuppetModelAndroidES2>([&](APuppetModel* m) { return loadModel_exe(m, path); });
}

void PuppetModelAndroidES2::setTexture(int textureNo, unsigned int glTexture) {
    drawParam->setTexture(textureNo, glTexture);
}

int PuppetModelAndroidES2::generateModelTextureNo() {
    return drawParam->generateModelTextureNo();
}

void PuppetModelAndroidES2::releaseModelTextureNo(int no) {
    drawParam->releaseModelTextureNo(no);
}

DrawParam* PuppetModelAndroidES2::getDrawParam() {
    return drawParam;
}

void PuppetModelAndroidES2::draw() {
    // Dereferences modelContext unchecked, so the context must have been built by a load or by
    // init first.
    modelContext->draw(*drawParam);
}

}  // namespace puppet
