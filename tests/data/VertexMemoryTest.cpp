// Vertex memory: allocations that do not overlap, from and to any thread, and slabs and large
// blocks that go back to the system once freed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "ProcessMemory.h"
#include "data/VertexMemory.h"

namespace {


struct Block {
    unsigned char* memory;
    size_t size;
    unsigned char mark;
};

// Sizes from a few bytes to beyond the largest slab allocation (1 MiB).
std::vector<Block> allocateMarked(size_t count, unsigned char firstMark) {
    std::vector<Block> blocks;
    for (size_t i = 0; i < count; ++i) {
        const size_t size = i % 97 == 0 ? (size_t(1) << 20) + 40 * i : 20 * (1 + i % 300);
        Block block{static_cast<unsigned char*>(allocateVertexMemory(size)), size,
                    static_cast<unsigned char>(firstMark + i)};
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.memory) % alignof(std::max_align_t), 0u);
        std::memset(block.memory, block.mark, size);
        blocks.push_back(block);
    }
    return blocks;
}

// Every block still holds its own mark, so no two allocations overlapped.
void expectMarksAndRelease(const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
        size_t wrong = 0;
        for (size_t i = 0; i < block.size; ++i) {
            wrong += block.memory[i] != block.mark ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << "block of " << block.size << " bytes";
        releaseVertexMemory(block.memory, block.size);
    }
}

TEST(VertexMemory, AllocationsOfSeveralThreadsAreDistinct) {
    std::vector<Block> fromMain = allocateMarked(2000, 1);
    std::vector<Block> fromHelper;
    std::thread helper([&] { fromHelper = allocateMarked(2000, 101); });
    helper.join();
    std::vector<Block> afterHelper = allocateMarked(2000, 201);
    // Freed on another thread than the one that allocated them, the helper's after it ended.
    expectMarksAndRelease(fromHelper);
    std::thread releaser([&] { expectMarksAndRelease(fromMain); });
    releaser.join();
    expectMarksAndRelease(afterHelper);
}

// Rounds of about 140 MiB each, allocated by threads that end and freed afterwards: if slabs or
// large blocks were kept, the mapped size would grow by that much every round.
TEST(VertexMemory, FreedMemoryGoesBackToTheSystem) {
#if defined(FILUMEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "under AddressSanitizer vertex memory is plain memory, held in its quarantine";
#endif
    const auto round = [] {
        std::vector<Block> blocks;
        std::thread allocator([&] { blocks = allocateMarked(6000, 7); });
        allocator.join();
        expectMarksAndRelease(blocks);
    };
    round();
    const size_t before = mappedBytes();
    for (int i = 0; i < 5; ++i) {
        round();
    }
    EXPECT_LT(mappedBytes(), before + (size_t(64) << 20));
}

}  // namespace
