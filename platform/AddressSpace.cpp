#include "platform/AddressSpace.h"

#include <malloc.h>
#include <sys/mman.h>

bool addressSpaceHasRoom(size_t bytes) {
    // PROT_NONE and MAP_NORESERVE: the reservation counts against RLIMIT_AS like any mapping, but
    // commits nothing.
    void* reserved = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) {
        return false;
    }
    munmap(reserved, bytes);
    return true;
}

void limitHeapArenas() {
    // The large arrays (vertices, index lists) are mappings of their own, never arena memory, so
    // a few arenas shared by all threads cost no speed.
    constexpr int kMostArenas = 4;
    mallopt(M_ARENA_MAX, kMostArenas);
}
