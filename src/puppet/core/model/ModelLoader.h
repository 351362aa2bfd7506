#pragma once

namespace puppet {

class ModelImpl;
class RtString;

// Reads a model file into a ModelImpl: the header checks, the object stream, the end marker and
// the checks that a damaged file cannot pass. The model facade calls it; tools and tests too.
//
// Results: 0 with the new model in *out (the caller owns it), or an error code with *out null —
// 1001 the file could not be read, 2000 the format is newer than this runtime reads, 2001 the
// file is damaged (missing or wrong end marker, or a check failed). The reasons are logged.
// Nothing of a file that failed is kept.
class ModelLoader {
  public:
    static int loadModel_exe(const void* data, int size, ModelImpl** out,
                             int* formatVersion = nullptr);
    static int loadModel_exe(const RtString& path, ModelImpl** out, int* formatVersion = nullptr);
};

}  // namespace puppet
