#pragma once

#include <cstdint>

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class Value;
class MemoryParam;
class MemoryHolderFixed;

// The runtime's forgiving JSON reader: one pass over the bytes into a tree of Values that live
// in the reader's own arena and go with it. Malformed text still gives a reader whose root is the
// string "Json parse error : @line N\n" (so lookups fall back to defaults); text without any value
// gives null from parseFromBytes.
class Json : public RtObject {
  public:
    // Containers nested deeper than this are rejected ("nesting too deep"), so that hostile
    // input cannot exhaust the stack.
    static constexpr int MAX_DEPTH = 1000;

    Json();
    Json(const char* data, int size, int flags);
    ~Json() override;

    static Json* parseFromBytes(const char* data, int size, int flags = 0);
    static Json* parseFromFile(const char* path, int flags = 0);

    // Reparse into this reader (the previous tree is released first).
    bool parseBytes(const char* data, int size, int flags = 0);
    bool parseFile(const char* path, int flags = 0);

    Value& getRoot();
    // Destroys the tree.
    void release();

    // The first error of the last parse (a constant text), or null.
    const char* getErrorMessage() const { return error; }
    // The 1-based line of that error.
    int getErrorLine() const { return lineCount + 1; }

  private:
    bool parse_exe(const char* data, int size);
    Value* parseValue(const char*& p, int depth);
    Value* parseString(const char*& p);
    Value* parseNumber(const char*& p);
    Value* parseNumberText(const char*& p);
    Value* parseArray(const char*& p, int depth);
    Value* parseObject(const char*& p, int depth);
    // Finds the closing quote of the string body at `p`; false on error.
    bool scanString(const char*& p, const char** close, bool* escaped);
    // Reads an object key after its opening quote into the document's one copy of that text.
    bool readKey(const char*& p, const char** outBytes, int* outLength);
    void setError(const char* message);
    // A value in the document's arena.
    template <typename T, typename... Args>
    T* make(Args&&... args);

    // Elements and pairs of the containers being read sit on these stacks until their closing
    // bracket, so every array and map is allocated once at its final size.
    struct PendingPair {
        const char* key;
        int keyLength;
        Value* value;
    };

    int flags = 0;
    int lineCount = 0;
    const char* error = nullptr;
    Value* root = nullptr;
    const char* end = nullptr;
    // Objects with at least this many keys find repeated keys through a hash table.
    static constexpr int KEY_TABLE_FROM = 16;
    using KeyTable = RtVector<int>;
    // The index on the pair stack of `key` among the current object's pairs (from `base`), or -1.
    int findKey(int base, KeyTable& table, const char* key, int length);

    RtVector<Value*>* valueStack = nullptr;
    RtVector<PendingPair>* pairStack = nullptr;
    struct InternedKey {
        const char* bytes;
        int length;
        uint32_t hash;
        uint64_t head;  // the first eight bytes, zero-extended
    };
    RtVector<InternedKey>* keyTable = nullptr;  // open addressing, a power of two in size
    int internedCount = 0;
    MemoryHolderFixed* holder;
    MemoryParam* memory;
};

}  // namespace puppet
