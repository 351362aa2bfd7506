#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "SampleModel.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelLoader.h"

namespace puppet::test {

using Bytes = std::vector<uint8_t>;

// A model from its text form; fails the test when the text is refused.
inline ModelImpl* modelFromText(const char* text) {
    std::string error;
    ModelImpl* model = ModelText::fromJson(text, int(std::strlen(text)), &error);
    EXPECT_NE(model, nullptr) << error;
    return model;
}

// Loads bytes; returns the code and keeps the model (or null) in *out.
inline int load(const Bytes& bytes, ModelImpl** out, int* version = nullptr) {
    return ModelLoader::loadModel_exe(bytes.data(), int(bytes.size()), out, version);
}

}  // namespace puppet::test
