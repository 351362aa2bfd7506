/*
 * Starts and stops the runtime's shared state behind one counter, and keeps the last error code.
 * The memory system comes up before the identifiers, byte order and JSON values and goes down
 * after everything else, so the other parts can rely on it throughout.
 */
#include "puppet/core/Puppet.h"

#include <cstdio>

#include "puppet/core/gl/ClippingManagerOpenGL.h"
#include "puppet/core/gl/PuppetShaderOpenGLES2.h"
#include "puppet/core/id/ID.h"
#include "puppet/core/io/ByteBuffer.h"
#include "puppet/core/json/Value.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

int Puppet::initCount = 0;
bool Puppet::flag_first_init = true;
unsigned Puppet::lastError = 0;
int Puppet::clippingMaskBufferSize = 256;

void Puppet::init(RtAllocator* allocator) {
    // Skipped calls count too: after two inits the first dispose only lowers the count to 1, and
    // the second one releases.
    int before = initCount++;
    if (before >= 1) {
        UtDebug::println("Puppet::init() skipped , already initialized.");
        return;
    }
    // After one dispose too many the count is -1; this init brings it to 0 and starts nothing.
    if (before < 0) {
        UtDebug::println("Puppet::init() skipped , wrong init count.");
        return;
    }
    UtMemory::staticInit_notForClientCall(allocator);
    if (flag_first_init) {
        UtDebug::println("Puppet version %s for %s", getVersionStr(), getPlatformName());
        std::fflush(stdout);
        // Stays false through dispose, so a restart does not print the version again.
        flag_first_init = false;
    }
    // Start-up order: identifiers, the model reader's byte order, the JSON shared values.
    ID::staticInit_notForClientCall();
    ByteBuffer::staticInit_notForClientCall();
    Value::staticInit_notForClientCall();
}

void Puppet::dispose() {
    --initCount;
    if (initCount > 0) {
        UtDebug::println("Puppet::dispose() skipped , init count:%d.", initCount);
        return;
    }
    if (initCount < 0) {
        UtDebug::println("Puppet::dispose() skipped , already disposed. (init count:%d)",
                         initCount);
        return;
    }
    // Release order: identifiers, JSON shared values, the clipping manager's shared objects and
    // the shader singleton, and last the memory system.
    ID::staticRelease_notForClientCall();
    Value::staticRelease_notForClientCall();
    ClippingManagerOpenGL::releaseStored_notForClientCall();
    PuppetShaderOpenGLES2::disposeInstance();
    UtMemory::staticRelease_notForClientCall();
}

// Reading clears the code, so a second call gives 0 until another error is set.
unsigned Puppet::getError() {
    unsigned code = lastError;
    lastError = 0;
    return code;
}

}  // namespace puppet
