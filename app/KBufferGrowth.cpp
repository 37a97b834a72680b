#include "app/KBufferGrowth.h"

#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "platform/Window.h"
#include "render/Renderer.h"

namespace {

// The module's state; the worker writes spare, result and ended while it runs, and the main
// thread reads them only once it has seen ended.
struct KBufferGrowthState {
    GLFWwindow* context = nullptr;
    bool requested = false;  // a growth was started and its end not yet taken
    std::thread worker;
    std::atomic<bool> ended{false};
    int32_t width = 0;
    int32_t height = 0;
    SpareKBuffer spare;
    Result result;
};
KBufferGrowthState growth;

void joinWorker() {
    if (growth.worker.joinable()) {
        growth.worker.join();
    }
}

}  // namespace

Result startKBufferGrowth(GLFWwindow* mainWindow) {
    growth.context = openSharedGlContext(mainWindow);
    return growth.context != nullptr ? Result{} : Result{"Failed to create the k-buffer context\n"};
}

void growKBuffer(int32_t width, int32_t height) {
    growth.requested = true;
    growth.width = width;
    growth.height = height;
    growth.ended = false;
    const int64_t byteLimit = kBufferByteLimit;
    try {
        growth.worker = std::thread([width, height, byteLimit] {
            CurrentContext current(growth.context);
            growth.result = createSpareKBuffer(width, height, byteLimit, growth.spare);
            growth.ended.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& failure) {
        growth.result = Result{std::string("Failed to create buffer\n") + failure.what() + "\n"};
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
    joinWorker();
    growth.requested = false;
    if (growth.result.ok()) {
        adoptSpareKBuffer(growth.spare);
    }
    return KBufferGrowthEnd{true, growth.width, growth.height, growth.result};
}

void endKBufferGrowth() {
    joinWorker();
    growth.requested = false;
    releaseSpareKBuffer(growth.spare);
    closeSharedGlContext(growth.context);
    growth.context = nullptr;
}
