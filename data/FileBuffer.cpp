/*
 * Chooses mapped or malloc memory by size and records the choice in the deleter, so that each
 * buffer is released the way it was obtained.
 */
#include "data/FileBuffer.h"

#include <cstdlib>
#include <new>

#include "data/AddressSanitizer.h"
#include "data/HugePages.h"

void FreeFileBuffer::operator()(char* bytes) const {
    if (mappedLength > 0) {
        unmapHugePages(bytes, mappedLength);
    } else {
        std::free(bytes);
    }
}

FileBuffer allocateFileBuffer(size_t size) {
#if !defined(FILUMEN_ADDRESS_SANITIZER)
    if (size >= kHugePageSize) {
        // The deleter needs this rounded length, not size: 3 MiB maps and unmaps 4 MiB.
        const size_t length = roundUp(size, kHugePageSize);
        return FileBuffer(mapHugePages(length, kHugePageSize), FreeFileBuffer{length});
    }
#endif
    char* bytes = static_cast<char*>(std::malloc(size > 0 ? size : 1));
    if (bytes == nullptr) {
        throw std::bad_alloc();
    }
    return FileBuffer(bytes);
}
