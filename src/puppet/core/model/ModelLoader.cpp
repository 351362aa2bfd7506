/*
 * Turns a buffer or a file into a checked ModelImpl. The stages run in a fixed order: signature
 * and version, root tag, object stream, end marker, reader errors, ModelValidator. Only a model
 * that passes them all has its draw orders widened and reaches the caller. The path overload loads
 * the file and passes its bytes to the buffer overload.
 */
#include "puppet/core/model/ModelLoader.h"

#include <cstdint>

#include "puppet/core/Puppet.h"
#include "puppet/core/draw/IDrawData.h"
#include "puppet/core/io/BReader.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelValidator.h"
#include "puppet/core/model/PartsData.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/core/util/UtFile.h"

namespace puppet {

namespace {

int damaged(const char* reason) {
    UtDebug::println("Damaged model data : %s @APuppetModel#loadModel_exe()", reason);
    return static_cast<int>(Puppet::ERROR_END_MARKER);
}

}  // namespace

int ModelLoader::loadModel_exe(const void* data, int size, ModelImpl** out, int* formatVersion) {
    *out = nullptr;
    if (formatVersion) *formatVersion = 0;
    BReader reader(static_cast<const char*>(data), size);
    ByteBuffer& buffer = reader.getByteBuffer();

    int version = 0;
    int m = buffer.readByte(), o = buffer.readByte(), c = buffer.readByte();
    if (m == 'm' && o == 'o' && c == 'c') {
        version = buffer.readByte();
    } else {
        UtDebug::print(
            "Warning: Invalid model data or too old version @APuppetModel#loadModel_exe().\n");
        // Without the signature the three bytes are given back and the data is read as version 0.
        buffer.rollback(3);
    }
    // Stored before the version check, so the caller learns the number even when the format is
    // refused.
    if (formatVersion) *formatVersion = version;
    if (version > MocTag::MaxVersion) {
        UtDebug::print(
            "Illegal data version ( available : %d < loaded :: %d )@APuppetModel#loadModel_exe()\n",
            MocTag::MaxVersion, version);
        return static_cast<int>(Puppet::ERROR_FORMAT_VERSION);
    }
    reader.setFormatVersion(version);

    // The root must be a model; anything else is not worth reading.
    int tag = reader.readNum();
    if (tag != MocClass::ModelImpl) return damaged("the file does not hold a model");
    ModelImpl* model = new (UtMemory::tmpMemoryParam) ModelImpl();
    model->readV2(reader, UtMemory::tmpMemoryParam);

    // From here on the model exists, so failures are collected in this flag and one exit below
    // deletes it.
    bool bad = false;
    // Data below version 8 is accepted without an end marker: for version 7 the read is skipped
    // altogether.
    if (version >= 8 && static_cast<uint32_t>(reader.readInt()) != MocTag::EndMarker) {
        UtDebug::print("Load Model EOF Check Error @APuppetModel#loadModel_exe() \n");
        bad = true;
    }
    char reason[256];
    // A format error (range, readNum, illegal size) is usually the cause of whatever the reader
    // refused next, so it is logged first.
    if (buffer.getErrorCount() > 0) {
        damaged(buffer.getErrors()[0].c_str());
        bad = true;
    }
    if (reader.hasFailed()) {
        damaged(reader.getFailure());
        // The validator runs only on a model that was read without any error, so its message never
        // hides an earlier cause.
        bad = true;
    } else if (!bad && !ModelValidator::validate(*model, reason, sizeof(reason))) {
        damaged(reason);
        bad = true;
    }
    if (bad) {
        delete model;
        return static_cast<int>(Puppet::ERROR_END_MARKER);
    }
    // Must follow validation: these loops rely on parts, mesh lists and meshes not being null.
    for (PartsData* part : *model->partList) {
        for (IDrawData* mesh : *part->meshList)
            IDrawData::widenTotalOrders(*mesh->ordersPerCombination);
    }
    *out = model;
    return 0;
}

int ModelLoader::loadModel_exe(const RtString& path, ModelImpl** out, int* formatVersion) {
    *out = nullptr;
    if (formatVersion) *formatVersion = 0;
    int size = 0;
    char* data = UtFile::loadFile(path.c_str(), &size);
    if (!data) {
        UtDebug::println("load file failed : file : %s @APuppetModel#loadModel_exe()",
                         path.c_str());
        return static_cast<int>(Puppet::ERROR_LOAD_FILE);
    }
    int result = loadModel_exe(data, size, out, formatVersion);
    // Released whatever the result, so a loaded model must not keep pointers into the file's
    // bytes.
    UtFile::releaseLoadBuffer(data);
    return result;
}

}  // namespace puppet
