/*
 * Passes tasks from other threads to one thread through a queue guarded by a mutex. The shared
 * context is opened before the thread starts; posting appends a task and wakes the thread, which
 * takes tasks from the front. A caller that must wait blocks on a future. Stopping refuses new
 * tasks, lets the queue drain, joins the thread and only then closes the context.
 */
#include "app/GpuWorker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Window.h"

namespace {

// The module's state: the queue is shared between the worker and the threads that give it tasks,
// under the mutex; context and thread are the main thread's.
struct GpuWorkerState {
    GLFWwindow* context = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool running = false;   // between start and stop: tasks are taken
    bool stopping = false;
};
GpuWorkerState worker;

// Runs tasks until stopGpuWorker asks it to end and the queue is empty.
void runTasks() {
    CurrentContext current(worker.context);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(worker.mutex);
            worker.wake.wait(lock, [] { return worker.stopping || !worker.tasks.empty(); });
            // The wait ends with an empty queue only when stopping is set, so tasks still queued
            // run first.
            if (worker.tasks.empty()) {
                return;
            }
            task = std::move(worker.tasks.front());
            worker.tasks.pop_front();
        }
        // Runs without the mutex, so other threads can post meanwhile; an exception escaping here
        // would end the program.
        task();
    }
}

}  // namespace

Result startGpuWorker(GLFWwindow* mainWindow) {
    worker.context = openSharedGlContext(mainWindow);
    if (worker.context == nullptr) {
        return Result{"Failed to create the upload context\n"};
    }
    worker.stopping = false;
    try {
        worker.thread = std::thread(runTasks);
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.running = true;
    } catch (const std::system_error& failure) {
        closeSharedGlContext(worker.context);
        worker.context = nullptr;
        return Result{std::string("Failed to start the GPU worker: ") + failure.what() + "\n"};
    }
    return Result{};
}

void runOnGpuWorker(const std::function<void()>& task) {
    std::packaged_task<void()> packaged(task);
    std::future<void> done = packaged.get_future();
    // Capturing the local by reference works because done.get() blocks until the task has run; on
    // the worker's own thread that wait would never end.
    if (!postToGpuWorker([&packaged] { packaged(); })) {
        throw std::runtime_error("the GPU worker is not running");
    }
    done.get();
}

bool postToGpuWorker(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        if (!worker.running) {
            return false;
        }
        worker.tasks.push_back(std::move(task));
    }
    worker.wake.notify_one();
    return true;
}

void stopGpuWorker() {
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        // Both flags change under one lock: a task is either queued before this and still run, or
        // refused.
        worker.running = false;
        worker.stopping = true;
    }
    worker.wake.notify_one();
    if (worker.thread.joinable()) {
        worker.thread.join();
    }
    closeSharedGlContext(worker.context);
    worker.context = nullptr;
}
