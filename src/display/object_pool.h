// Typed object pools: objects are carved out of large blocks and recycled
// through a free list, so a busy store never goes to the heap per object.
// Blocks are never given back to the system. No lock: one thread uses them.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

// A fresh block of `block_size` bytes cut into objects of `object_size`
// bytes, each object's first word linking to the next (the last holds null).
// Says what it allocates on standard output; ends the process with status 1
// when the heap refuses.
void* allocate_block(size_t object_size, const char* type_name, size_t block_size);

// The name a pooled type is reported under; specialised per pooled type.
template <typename T>
struct pool_type_name;

template <typename T>
class object_pool {
  static_assert(sizeof(T) >= sizeof(void*), "a free object holds the free-list link");

 public:
  static constexpr size_t objects_per_block = 65536;

  // An uninitialised object: the caller sets every field.
  static T* take() {
    if (!head_) {
      head_ = allocate_block(sizeof(T), pool_type_name<T>::value, objects_per_block * sizeof(T));
      ++blocks_;
      free_ += objects_per_block;
    }
    void* p = head_;
    std::memcpy(&head_, p, sizeof head_);
    --free_;
    return ::new (p) T;
  }

  static void give_back(T* object) {
    object->~T();
    void* p = object;
    std::memcpy(p, &head_, sizeof head_);
    head_ = p;
    ++free_;
  }

  static size_t blocks() { return blocks_; }
  static size_t free_objects() { return free_; }

 private:
  static inline void* head_ = nullptr;
  static inline size_t blocks_ = 0;
  static inline size_t free_ = 0;
};
