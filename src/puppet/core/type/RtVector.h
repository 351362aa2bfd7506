/*
 * Keeps elements in one block of raw memory, of which only the first `count` slots hold
 * constructed objects. Additions construct in the next free slot, and when the block is full, grow
 * moves everything to a larger one and frees the old. Any growth therefore invalidates pointers,
 * references and iterators into the vector. Removal destroys elements but keeps the block until
 * release.
 */
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

// Growable array in a MemoryParam. push_back grows an empty vector to 10 and a full one to
// twice its capacity. Vectors of pointers do not own what they point at.
template <typename T>
class RtVector {
  public:
    // A plain value type (no vtable); `new (memory) ...` allocates from a MemoryParam.
    static void* operator new(size_t size, MemoryParam* memory) {
        return RtObject::operator new(size, memory);
    }
    static void* operator new(size_t size) { return RtObject::operator new(size, nullptr); }
    static void operator delete(void* ptr) { RtObject::operator delete(ptr); }
    static void operator delete(void* ptr, MemoryParam* memory) {
        RtObject::operator delete(ptr, memory);
    }
    static constexpr int FIRST_CAPACITY = 10;

    RtVector() : memory(nullptr) { UtDebug::println("BREAK POINT@RtVector"); }
    explicit RtVector(MemoryParam* mem, int initialCapacity = 0, int initialSize = 0,
                      bool zeroFill = true)
        : memory(mem) {
        if (initialSize > initialCapacity) initialCapacity = initialSize;
        if (initialCapacity > 0) prepare_capacity(initialCapacity);
        if (initialSize > 0) {
            // Only trivially copyable elements can be left unfilled; other types need a
            // constructed object in each slot, so they are filled even when zeroFill is false.
            if constexpr (std::is_trivially_copyable_v<T>) {
                if (!zeroFill) {
                    count = initialSize;  // contents left for the caller to fill
                    return;
                }
            }
            updateSize(initialSize, T());
        }
    }
    // A copy allocates from the same memory as its source, whereas assignment keeps the memory
    // this vector already has.
    RtVector(const RtVector& other) : memory(other.memory) { copyFrom(other); }
    RtVector& operator=(const RtVector& other) {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    ~RtVector() { release(); }

    int size() const { return count; }
    int capacity() const { return cap; }
    bool empty() const { return count == 0; }
    T* getPtr() { return items; }
    const T* getPtr() const { return items; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }
    // Indexes are not checked, and back() needs at least one element.
    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
    T& back() { return items[count - 1]; }
    MemoryParam* getMemoryParam() const { return memory; }

    void push_back(const T& value) {
        if (count >= cap) {
            T copy(value);  // `value` may live in the array being moved
            grow(cap == 0 ? FIRST_CAPACITY : cap * 2);
            ::new (static_cast<void*>(items + count)) T(std::move(copy));
        } else {
            ::new (static_cast<void*>(items + count)) T(value);
        }
        ++count;
    }
    void push_back(T&& value) {
        if (count >= cap) {
            // Taken out before growing, because `value` may refer to an element of the block that
            // grow frees.
            T moved(std::move(value));
            grow(cap == 0 ? FIRST_CAPACITY : cap * 2);
            ::new (static_cast<void*>(items + count)) T(std::move(moved));
        } else {
            ::new (static_cast<void*>(items + count)) T(std::move(value));
        }
        ++count;
    }
    // Constructs the new last element in place.
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        // Growth comes before the arguments are read, so they must not refer to elements of this
        // vector.
        if (count >= cap) grow(cap == 0 ? FIRST_CAPACITY : cap * 2);
        T* slot = ::new (static_cast<void*>(items + count)) T{std::forward<Args>(args)...};
        ++count;
        return *slot;
    }
    // Appends n elements at once.
    void append(const T* values, int n) {
        // Grows to exactly the needed size, not by doubling, and may free the old block, so
        // `values` must not point into this vector.
        prepare_capacity(count + n);
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n > 0)
                std::memcpy(static_cast<void*>(items + count), values, sizeof(T) * size_t(n));
            count += n;
        } else {
            for (int i = 0; i < n; ++i) ::new (static_cast<void*>(items + count++)) T(values[i]);
        }
    }
    // Appends the element `make()` returns, built straight in its slot.
    template <typename F>
    T& emplace_back_from(F&& make) {
        if (count >= cap) grow(cap == 0 ? FIRST_CAPACITY : cap * 2);
        // `count` rises only after make() returns, so if it throws the vector keeps its old size.
        T* slot = ::new (static_cast<void*>(items + count)) T(make());
        ++count;
        return *slot;
    }
    void pop_back() {
        if (count > 0) items[--count].~T();
    }

    // Makes room for at least n elements without changing the size.
    void prepare_capacity(int n) {
        // The capacity becomes exactly n: from 10, a request for 12 gives 12, and the next
        // push_back on a full vector makes it 24.
        if (n > cap) grow(n);
    }
    // Grows (filling with `fill`) or shrinks to n elements.
    void updateSize(int n, const T& fill = T()) {
        if (n < 0) n = 0;
        // This may replace the block, so `fill` must not be an element of this vector when it
        // grows.
        prepare_capacity(n);
        while (count < n) ::new (static_cast<void*>(items + count++)) T(fill);
        while (count > n) items[--count].~T();
    }
    void assign(int n, const T& value) {
        // The old elements are destroyed before `value` is read, so it must not be one of them.
        clear();
        updateSize(n, value);
    }
    // Inserts before position `at` (0..size).
    void insert(int at, const T& value) {
        // A position outside 0..size is ignored.
        if (at < 0 || at > count) return;
        push_back(value);
        // The new element is swapped down from the end: inserting x at 1 in a, b, c goes a, b, c,
        // x, then a, b, x, c, then a, x, b, c.
        for (int i = count - 1; i > at; --i) std::swap(items[i], items[i - 1]);
    }
    // Removes the element at `at`, keeping the order of the rest.
    void erase(int at) {
        if (at < 0 || at >= count) return;
        // Each later element moves down one slot, which leaves the last slot as the surplus one to
        // destroy.
        for (int i = at; i + 1 < count; ++i) items[i] = std::move(items[i + 1]);
        items[--count].~T();
    }
    void clear() {
        for (int i = 0; i < count; ++i) items[i].~T();
        count = 0;
    }

  private:
    // newCap must be at least `count`, as every live element is carried over.
    void grow(int newCap) {
        T* fresh = static_cast<T*>(UtMemory::malloc_exe(memory, sizeof(T) * size_t(newCap)));
        if (!fresh) throw std::bad_alloc();
        if constexpr (std::is_trivially_copyable_v<T>) {
            // An empty vector may still have null items, which memcpy must not be given even for
            // zero bytes.
            if (count) std::memcpy(static_cast<void*>(fresh), items, sizeof(T) * size_t(count));
        } else {
            for (int i = 0; i < count; ++i) {
                ::new (static_cast<void*>(fresh + i)) T(std::move(items[i]));
                // The moved-from object still needs its destructor, since freeing the block runs
                // none.
                items[i].~T();
            }
        }
        UtMemory::free_exe(items);
        items = fresh;
        cap = newCap;
    }
    // Expects an empty vector, because it constructs over the slots without destroying what is
    // there. The capacity of the source is not copied, only room for its elements.
    void copyFrom(const RtVector& other) {
        prepare_capacity(other.count);
        for (int i = 0; i < other.count; ++i)
            ::new (static_cast<void*>(items + i)) T(other.items[i]);
        count = other.count;
    }
    void release() {
        // Elements are destroyed while their block still exists; afterwards the null pointer and
        // zero capacity let the vector grow again from nothing.
        clear();
        UtMemory::free_exe(items);
        items = nullptr;
        cap = 0;
    }

    MemoryParam* memory;
    T* items = nullptr;
    int count = 0;
    int cap = 0;
};

}  // namespace puppet
