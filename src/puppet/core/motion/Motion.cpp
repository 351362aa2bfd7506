#include "puppet/core/motion/Motion.h"

#include <cstring>

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/ParamID.h"

namespace puppet {

Motion::Motion(MemoryParam* memory, int type, const char* name, int nameLength, int valueCount)
    : paramName(name, nameLength, RtString::COPY, memory),
      values(memory, valueCount, valueCount, false),
      motionType(type) {}

int Motion::getParamIndex(APuppetModel* model) {
    ModelContext* context = model->getModelContext();
    // The identifier check also catches a model that was reloaded (or a new model at the same
    // address): a stale number is looked up again instead of writing someone else's parameter.
    if (model == cachedModel && cachedIndex >= 0 && cachedIndex < context->getParamCount() &&
        context->getParamID(cachedIndex) == cachedParamID) {
        return cachedIndex;
    }
    if (!cachedParamID) cachedParamID = ParamID::getID(paramName);
    cachedModel = model;
    cachedIndex = context->getParamIndex(cachedParamID);
    return cachedIndex;
}

bool Motion::hasKey(const char* key, int length) const {
    int nameLength = paramName.length();
    if (isLayout()) {
        int prefix = int(std::strlen(LAYOUT_PREFIX));
        return length == prefix + nameLength &&
               std::memcmp(key, LAYOUT_PREFIX, size_t(prefix)) == 0 &&
               std::memcmp(key + prefix, paramName.c_str(), size_t(nameLength)) == 0;
    }
    return length == nameLength && std::memcmp(key, paramName.c_str(), size_t(length)) == 0;
}

}  // namespace puppet
