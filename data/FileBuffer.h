#pragma once
// Memory for a file's bytes: a whole file for the binary and table readers, the blocks of the
// ".obj" reader. Buffers of 2 MiB and more are mapped in huge pages (see HugePages.h), the rest of
// the last huge page is cleared by the kernel, far cheaper than the faults saved; smaller buffers
// stay in plain memory. Under AddressSanitizer every buffer is plain memory, so that reads past
// the end are caught.

#include <cstddef>
#include <memory>

struct FreeFileBuffer {
    size_t mappedLength = 0;  // 0: the buffer came from malloc
    void operator()(char* bytes) const;
};
using FileBuffer = std::unique_ptr<char[], FreeFileBuffer>;

// size bytes (at least one is allocated), not cleared. Throws std::bad_alloc.
FileBuffer allocateFileBuffer(size_t size);
