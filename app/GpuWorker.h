#pragma once
// The viewer's one GPU worker: a thread with a GL context of its own that shares objects with the
// main one, current on it for the thread's whole life. Work that creates large GL objects goes
// there, because creating them costs the first touch of all their memory (seconds under a
// software rasteriser) and the frames on the main thread must not wait for it: the buffers of a
// load (app/DataLoad.h) and a larger k-buffer (app/KBufferGrowth.h). Tasks run one at a time in
// the order they were given.
//
// Threads: startGpuWorker and stopGpuWorker on the main thread; runOnGpuWorker and
// postToGpuWorker from any thread but the worker's own.

#include <functional>

#include "platform/Result.h"

struct GLFWwindow;

// Opens the worker's context, shared with mainWindow's, and starts its thread. Fails with "Failed
// to create the upload context\n" (no context) or "Failed to start the GPU worker: <reason>\n".
Result startGpuWorker(GLFWwindow* mainWindow);

// Runs task on the worker and waits for it; an exception it throws is rethrown here. Throws
// std::runtime_error when the worker is not running.
void runOnGpuWorker(const std::function<void()>& task);

// Queues task for the worker and returns at once; false, dropping it, when the worker is not
// running. task must not throw.
bool postToGpuWorker(std::function<void()> task);

// Runs the tasks still queued, ends the thread and closes its context. Callers must have ended
// whatever waits on the worker first.
void stopGpuWorker();
