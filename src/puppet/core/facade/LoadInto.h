#pragma once
// Shared by the GL model classes' loadModel: a new model of the requested class filled by
// `load`, or null with the loader's code left in Puppet::getError.

#include "puppet/core/Puppet.h"
#include "puppet/core/memory/UtMemory.h"

namespace puppet::detail {

template <typename Model, typename Source>
Model* loadInto(Source&& load) {
    auto* model = new (UtMemory::tmpMemoryParam) Model();
    int error = load(model);
    if (error != 0) {
        Puppet::setError(unsigned(error));
        delete model;
        return nullptr;
    }
    return model;
}

}  // namespace puppet::detail
