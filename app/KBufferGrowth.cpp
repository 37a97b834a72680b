#include "app/KBufferGrowth.h"

#include <atomic>

#include "app/GpuWorker.h"
#include "render/Renderer.h"

namespace {

// The module's state; the GPU worker writes spare, result and ended while it makes the buffer,
// and the main thread reads them only once it has seen ended.
struct KBufferGrowthState {
    bool requested = false;  // a growth was started and its end not yet taken
    std::atomic<bool> ended{false};
    int32_t width = 0;
    int32_t height = 0;
    SpareKBuffer spare;
    Result result;
};
KBufferGrowthState growth;

// Every task given to the GPU worker before has ended once this returns: it runs in order.
void waitForGrowth() {
    if (kBufferGrowing()) {
        runOnGpuWorker([] {});
    }
}

}  // namespace

void growKBuffer(int32_t width, int32_t height) {
    growth.requested = true;
    growth.width = width;
    growth.height = height;
    growth.ended = false;
    const int64_t byteLimit = kBufferByteLimit;
    const bool posted = postToGpuWorker([width, height, byteLimit] {
        growth.result = createSpareKBuffer(width, height, byteLimit, growth.spare);
        growth.ended.store(true, std::memory_order_release);
    });
    if (!posted) {
        growth.result = Result{"Failed to create buffer\nthe GPU worker is not running\n"};
        growth.ended = true;
    }
}

bool kBufferGrowing() {
    return growth.requested && !growth.ended.load(std::memory_order_acquire);
}

KBufferGrowthEnd finishKBufferGrowth() {
    if (!growth.requested || !growth.ended.load(std::memory_order_acquire)) {
        return KBufferGrowthEnd{};
    }
    growth.requested = false;
    if (growth.result.ok()) {
        adoptSpareKBuffer(growth.spare);
    }
    return KBufferGrowthEnd{true, growth.width, growth.height, growth.result};
}

void endKBufferGrowth() {
    waitForGrowth();
    growth.requested = false;
    releaseSpareKBuffer(growth.spare);
}
