/*
 * Mallocs one block and links its fixed-size slots into a free list, each slot's first bytes
 * pointing to the next slot and the last slot to null; a block size below the object size yields a
 * single slot, and a failed allocation ends the process.
 */
#include "display/object_pool.h"

#include <cstdio>
#include <cstdlib>

void* allocate_block(size_t object_size, const char* type_name, size_t block_size) {
  size_t count;
  if (block_size < object_size) {
    if (block_size == 0)
      std::printf("Allocating one object of type '%s', alloc size set to %d bytes.\n", type_name, int(object_size));
    else
      std::printf("WARNING: Allocating one object of type '%s', alloc size forcibly increased from %d to %d bytes.\n",
                  type_name, int(block_size), int(object_size));
    block_size = object_size;
    count = 1;
  } else {
    // For example, a 100-byte block of 24-byte objects gives 4 slots, with 4 bytes unused at the
    // end.
    count = block_size / object_size;
    std::printf("Allocating %d new objects of type '%s', size %d (%d/%d bytes unused in block)\n", int(count), type_name,
                int(object_size), int(block_size % object_size), int(block_size));
  }

  char* block = static_cast<char*>(std::malloc(block_size));
  if (!block) {
    std::printf("Error allocating allocating %d new objects of type '%s', size %d, block size %d.\n", int(count),
                type_name, int(object_size), int(block_size));
    std::exit(1);
  }

  for (size_t i = 0; i < count; ++i) {
    // The last slot ends the list with null.
    void* next = i + 1 < count ? block + (i + 1) * object_size : nullptr;
    std::memcpy(block + i * object_size, &next, sizeof next);
  }
  return block;
}
