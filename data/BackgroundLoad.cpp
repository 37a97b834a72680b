/*
 * Runs each load on its own thread and hands the outcome to the asking thread once it is complete.
 * start chains the replaced job behind the new one, whose worker joins it before calling the load
 * function, so one load runs at a time. While the worker runs, the two threads share only the
 * progress and the finished flag; the result belongs to the worker until that flag is set.
 * takeFinished and cancelAndWait join the worker before they destroy the job.
 */
#include "data/BackgroundLoad.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "data/LineGeometry.h"

// The worker keeps a reference to its job, so the job must stay at one heap address and outlive
// the thread. Destroying it with a joinable worker would end the program.
struct BackgroundLoader::Job {
    std::string fileName;
    std::chrono::steady_clock::time_point startTime;
    LoadProgress progress;
    FinishedLoad result;               // written by the worker before finished is set
    std::atomic<bool> finished{false};
    std::unique_ptr<Job> predecessor;  // the cancelled load this one waits for
    std::thread worker;

    void waitForPredecessor() {
        if (predecessor && predecessor->worker.joinable()) {
            // With loads A, B and C started in quick succession, C joins B, whose worker has
            // joined A by then. The reset frees the old data before the new load begins.
            predecessor->worker.join();
            predecessor.reset();
        }
    }
};

namespace {

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Assigning {} to a vector would keep its memory.
void dropLoadedData(FinishedLoad& result) {
    result.dataset = LineDataset{};
    result.indices = std::vector<uint32_t>();
}

void throwIfCancelled(const LoadProgress& progress) {
    if (progress.cancelRequested) {
        throw LoadCancelled();
    }
}

// A cancel is honoured between the steps, so a load cancelled while it is read is not indexed.
void readAndIndex(const LineLoadFunction& load, const std::string& path, const std::string& valueName,
                    LoadProgress& progress, FinishedLoad& result) {
    // A job that was itself replaced while waiting for its predecessor ends here, without calling
    // the load function.
    throwIfCancelled(progress);
    load(result.dataset, path, valueName, &progress);
    throwIfCancelled(progress);
    polylineIndices(result.dataset, result.indices);
    result.polylines = measurePolylines(result.dataset);
}

// Every failure becomes an outcome: nothing may escape a worker thread.
void runLoad(const LineLoadFunction& load, const std::string& path,
             const std::string& valueName, const std::string& fileName, LoadProgress& progress,
             FinishedLoad& result) {
    result.path = path;
    try {
        readAndIndex(load, path, valueName, progress, result);
        result.outcome = LoadOutcome::Loaded;
        return;
    } catch (const LoadCancelled&) {
        result.outcome = LoadOutcome::Cancelled;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception too, so its handler has to stand first for this
        // message to be used.
        result.outcome = LoadOutcome::Failed;
        result.failure = "not enough memory to load file " + fileName;
    } catch (const std::exception& failure) {
        result.outcome = LoadOutcome::Failed;
        result.failure = failure.what();
    }
    dropLoadedData(result);
}

}  // namespace

BackgroundLoader::BackgroundLoader(LineLoadFunction loadFunction) : load(std::move(loadFunction)) {}

BackgroundLoader::~BackgroundLoader() { cancelAndWait(); }

void BackgroundLoader::start(const std::string& path, const std::string& valueName) {
    // Must come before current is moved into the new job, or the old load would run on uncancelled
    // and hold up the new one.
    cancel();
    auto job = std::make_unique<Job>();
    job->fileName = fileNameOf(path);
    job->startTime = std::chrono::steady_clock::now();
    job->predecessor = std::move(current);
    Job& started = *job;
    try {
        // The worker gets copies of the load function and the strings, as start returns while it
        // runs. started refers to the heap object, so it stays valid when job is moved into
        // current.
        started.worker = std::thread([&started, loadFunction = load, path, valueName] {
            started.waitForPredecessor();
            runLoad(loadFunction, path, valueName, started.fileName, started.progress, started.result);
            // The worker's last access to the job: this release pairs with the acquire in
            // takeFinished and makes the whole result visible there.
            started.finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& failure) {
        started.waitForPredecessor();
        started.result.path = path;
        started.result.failure = "failed to load file " + started.fileName + ": " + failure.what();
        started.finished.store(true, std::memory_order_release);
    }
    current = std::move(job);
}

void BackgroundLoader::cancel() {
    if (current) {
        current->progress.cancelRequested = true;
    }
}

void BackgroundLoader::cancelAndWait() {
    cancel();
    // Joining the newest worker is enough, since it joined its predecessor first.
    if (current && current->worker.joinable()) {
        current->worker.join();
    }
    current.reset();
}

bool BackgroundLoader::busy() const { return current != nullptr; }

LoadFigures BackgroundLoader::figures() const {
    if (!current) {
        return {};
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - current->startTime;
    return {current->fileName, current->progress.bytesProcessed.load(), current->progress.fileSize.load(),
            elapsed.count(), current->progress.cancelRequested.load(), current->progress.phase.load()};
}

std::optional<FinishedLoad> BackgroundLoader::takeFinished() {
    if (!current || !current->finished.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    if (current->worker.joinable()) {
        current->worker.join();
    }
    FinishedLoad result = std::move(current->result);
    // A cancel that came after the worker had completed the load still counts.
    if (current->progress.cancelRequested && result.outcome == LoadOutcome::Loaded) {
        result.outcome = LoadOutcome::Cancelled;
        dropLoadedData(result);
    }
    current.reset();
    return result;
}
