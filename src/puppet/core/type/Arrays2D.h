#pragma once

#include <cstddef>
#include <cstring>
#include <new>

#include "puppet/core/memory/UtMemory.h"

namespace puppet {

// Row tables in one block: `rows` pointers followed by the rows × cols elements they point at,
// freed with one UtMemory::free_exe of the returned pointer.
class Arrays2D {
  public:
    template <typename T>
    static T** create(MemoryParam* memory, int rows, int cols) {
        if (rows <= 0 || cols < 0) return nullptr;
        size_t head = (sizeof(T*) * size_t(rows) + alignof(T) - 1) / alignof(T) * alignof(T);
        size_t bytes = head + sizeof(T) * size_t(rows) * size_t(cols);
        auto* block = static_cast<char*>(UtMemory::malloc_exe(memory, bytes));
        if (!block) return nullptr;
        std::memset(block, 0, bytes);
        T** table = reinterpret_cast<T**>(block);
        T* data = reinterpret_cast<T*>(block + head);
        for (int r = 0; r < rows; ++r) table[r] = data + size_t(r) * size_t(cols);
        return table;
    }
    static float** floatArray2D(MemoryParam* memory, int rows, int cols) {
        return create<float>(memory, rows, cols);
    }
};

}  // namespace puppet
