#pragma once
// How much address space the process has left, for code that must not run out of it where running
// out cannot be reported: the software renderer (Mesa's llvmpipe) allocates the output of the
// geometry stage anew for each draw and writes to it without checking the allocation, so a draw
// under an address-space limit (`ulimit -v`, common on shared compute machines) that leaves no
// room ends the process with SIGSEGV inside the driver.

#include <cstddef>

// Whether bytes more of address space can be taken now: reserves that much without touching it
// (no memory is committed) and gives it back at once. Without a limit this is true for any sane
// size.
bool addressSpaceHasRoom(size_t bytes);

// Caps the C library's heap arenas at a few. By default each thread that allocates may get an arena
// of its own, reserving 64 MiB of address space, up to eight per core: on a machine of many cores
// the software renderer's threads (one per core) and the loaders' would take, under an
// address-space limit, the room that the data and the driver need. Call once at start, before
// any other thread runs.
void limitHeapArenas();
