#include "data/FileBuffer.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void FreeFileBuffer::operator()(char* bytes) const {
    std::free(bytes);
}

FileBuffer allocateFileBuffer(size_t size) {
    char* bytes = nullptr;
#if defined(MADV_HUGEPAGE)
    constexpr size_t kHugePageSize = size_t(2) << 20;
    if (size >= kHugePageSize) {
        const size_t rounded = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
        bytes = static_cast<char*>(std::aligned_alloc(kHugePageSize, rounded));
        if (bytes != nullptr) {
            madvise(bytes, rounded, MADV_HUGEPAGE);
        }
    }
#endif
    if (bytes == nullptr) {
        bytes = static_cast<char*>(std::malloc(size > 0 ? size : 1));
    }
    if (bytes == nullptr) {
        throw std::bad_alloc();
    }
    return FileBuffer(bytes);
}
