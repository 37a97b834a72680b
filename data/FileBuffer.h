#pragma once
// Memory for a whole file's bytes. Reading a large file into fresh memory costs one page fault
// per 4 KiB page, which takes longer than handling the bytes; where the system offers transparent
// huge pages, buffers of 2 MiB and more fault in 2 MiB at a time (the kernel clears the rest of
// the last huge page, far cheaper than the faults saved). Smaller files stay in plain memory.

#include <cstddef>
#include <memory>

struct FreeFileBuffer {
    void operator()(char* bytes) const;
};
using FileBuffer = std::unique_ptr<char[], FreeFileBuffer>;

// size bytes (at least one is allocated), not cleared. Throws std::bad_alloc.
FileBuffer allocateFileBuffer(size_t size);
