#pragma once
// What the test process has mapped, for tests that watch memory come and go.

#include <cstddef>

#include "data/AddressSanitizer.h"

// The address space this process has mapped (VmSize), in bytes; 0 if /proc cannot be read.
size_t mappedBytes();
