#pragma once

namespace puppet {

class ISerializableV2;
class MemoryParam;

// The class table of model files: class number to an empty object that reads itself.
class FileFormat2 {
  public:
    // Null for a number without a class.
    static ISerializableV2* newInstance(MemoryParam* memory, int classNo);
};

}  // namespace puppet
