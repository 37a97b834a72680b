// File buffers: every size is usable to its last byte, and freed buffers, mapped or plain, go back
// to the system.

#include <gtest/gtest.h>

#include <cstring>

#include "ProcessMemory.h"
#include "data/FileBuffer.h"

namespace {

TEST(FileBuffer, EverySizeIsWritableAndFreedBuffersAreReturned) {
    // Around the huge-page size, where buffers switch from plain to mapped memory.
    const size_t sizes[] = {0, 1, (size_t(2) << 20) - 1, size_t(2) << 20, (size_t(2) << 20) + 1,
                            (size_t(5) << 20) + 3};
    for (size_t size : sizes) {
        FileBuffer buffer = allocateFileBuffer(size);
        ASSERT_NE(buffer.get(), nullptr) << size;
        // Under AddressSanitizer a buffer shorter than asked for fails here.
        std::memset(buffer.get(), 'x', size);
    }
#if !defined(FILUMEN_ADDRESS_SANITIZER)
    const size_t before = mappedBytes();
    for (int round = 0; round < 20; ++round) {
        FileBuffer buffer = allocateFileBuffer((size_t(64) << 20) + 1);
        std::memset(buffer.get(), round, size_t(1) << 20);
    }
    // Twenty buffers of 66 MiB kept would add 1.3 GiB.
    EXPECT_LT(mappedBytes(), before + (size_t(256) << 20));
#endif
}

}  // namespace
