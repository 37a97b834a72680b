// The background loader: the outcome of a load on its worker, cancelling, a load that replaces a
// running one, and the progress figures of a real file. Load functions stand in for the reader
// where a test needs to hold a load at a known point.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestVertices.h"
#include "data/BackgroundLoad.h"
#include "formats/LineDataFile.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Polls until the load has ended; fails the test after 20 s.
FinishedLoad waitForOutcome(BackgroundLoader& loader) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<FinishedLoad> finished = loader.takeFinished()) {
            return std::move(*finished);
        }
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "the load did not end";
    return {};
}

// Holds a load until it is cancelled, as a reader between two blocks does.
void waitUntilCancelled(const LoadProgress& progress) {
    while (!progress.cancelRequested) {
        std::this_thread::sleep_for(1ms);
    }
}

void loadTwoPolylines(LineDataset& dataset, const std::string& path, const std::string&, LoadProgress*) {
    dataset.fileName = fs::path(path).filename().string();
    dataset.polylines = {{parsedVertex(0.1f, 0.1f, 0.1f, 0.0f), parsedVertex(0.2f, 0.1f, 0.1f, 1.0f)},
                         {parsedVertex(0.5f, 0.5f, 0.5f, 0.5f)}};
    dataset.vertexCount = 3;
}

TEST(BackgroundLoader, EachWayALoadEndsBecomesItsOutcome) {
    struct Case {
        const char* name;
        LineLoadFunction load;
        LoadOutcome outcome;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"loaded", loadTwoPolylines, LoadOutcome::Loaded, ""},
        {"load error",
         [](LineDataset&, const std::string&, const std::string&, LoadProgress*) { throw std::runtime_error("extension error: .txt"); },
         LoadOutcome::Failed, "extension error: .txt"},
        // std::bad_alloc's own text ("std::bad_alloc") says nothing to a user.
        {"memory runs out",
         [](LineDataset& dataset, const std::string& path, const std::string&, LoadProgress* progress) {
             loadTwoPolylines(dataset, path, {}, progress);
             throw std::bad_alloc();
         },
         LoadOutcome::Failed, "not enough memory to load file big scan.obj"},
        {"reader cancelled", [](LineDataset&, const std::string&, const std::string&, LoadProgress*) { throw LoadCancelled(); },
         LoadOutcome::Cancelled, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundLoader loader(c.load);
        EXPECT_FALSE(loader.busy());
        loader.start("/data/big scan.obj");
        EXPECT_TRUE(loader.busy());
        const FinishedLoad finished = waitForOutcome(loader);
        EXPECT_FALSE(loader.busy());
        EXPECT_EQ(finished.path, "/data/big scan.obj");
        EXPECT_EQ(finished.outcome, c.outcome);
        EXPECT_EQ(finished.failure, c.failure);
        if (c.outcome == LoadOutcome::Loaded) {
            EXPECT_EQ(finished.dataset.polylines.size(), 2u);
            EXPECT_EQ(finished.indices.size(), 4u) << "indexed on the worker";
        } else {
            EXPECT_TRUE(finished.dataset.polylines.empty()) << "a failed load keeps nothing";
            EXPECT_TRUE(finished.indices.empty());
        }
    }
}

// A finished load carries the index list the GPU upload takes, made on the worker; a load
// cancelled while it is read is never indexed.
TEST(BackgroundLoader, AFinishedLoadCarriesTheFlattenedListsAndACancelledOneNone) {
    BackgroundLoader loader(loadTwoPolylines);
    loader.start("x.obj");
    const FinishedLoad finished = waitForOutcome(loader);
    EXPECT_EQ(finished.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(finished.dataset.polylines.size(), 2u);
    EXPECT_EQ(finished.indices.size(), 4u);

    BackgroundLoader cancelled(
        [](LineDataset& dataset, const std::string& path, const std::string&, LoadProgress* progress) {
            waitUntilCancelled(*progress);
            loadTwoPolylines(dataset, path, {}, progress);
        });
    cancelled.start("x.obj");
    cancelled.cancel();
    const FinishedLoad dropped = waitForOutcome(cancelled);
    EXPECT_EQ(dropped.outcome, LoadOutcome::Cancelled);
    EXPECT_TRUE(dropped.dataset.polylines.empty());
    EXPECT_TRUE(dropped.indices.empty());
}

// Cancel reaches the reader through its progress; a load that ended before the cancel request was
// seen still ends as cancelled, since the user asked for the previous data to stay.
TEST(BackgroundLoader, CancelledLoadsEndAsCancelledWhereverTheWorkerWas) {
    std::atomic<bool> measuring{false};
    BackgroundLoader held([&](LineDataset&, const std::string&, const std::string&, LoadProgress* progress) {
        progress->phase = LoadPhase::Measuring;
        measuring = true;
        waitUntilCancelled(*progress);
        throw LoadCancelled();
    });
    held.start("held.obj");
    EXPECT_EQ(held.figures().fileName, "held.obj");
    while (!measuring) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(held.figures().phase, LoadPhase::Measuring);
    EXPECT_FALSE(held.figures().cancelling);
    held.cancel();
    EXPECT_TRUE(held.figures().cancelling);
    EXPECT_EQ(waitForOutcome(held).outcome, LoadOutcome::Cancelled);

    std::atomic<bool> returned{false};
    BackgroundLoader completed([&](LineDataset& dataset, const std::string& path, const std::string&, LoadProgress* progress) {
        loadTwoPolylines(dataset, path, {}, progress);
        returned = true;
    });
    completed.start("done.obj");
    while (!returned) {
        std::this_thread::sleep_for(1ms);
    }
    completed.cancel();
    const FinishedLoad finished = waitForOutcome(completed);
    EXPECT_EQ(finished.outcome, LoadOutcome::Cancelled);
    EXPECT_TRUE(finished.indices.empty());
}

// The second load cancels the first, and its reader starts only once the first has ended: what the
// readers write (on stderr in the viewer) comes out load by load. Only the second's outcome is
// returned.
TEST(BackgroundLoader, ALoadThatReplacesARunningOneWaitsForItAndAloneIsReturned) {
    std::mutex logMutex;
    std::vector<std::string> log;
    auto record = [&](const std::string& entry) {
        std::lock_guard<std::mutex> lock(logMutex);
        log.push_back(entry);
    };
    BackgroundLoader loader([&](LineDataset& dataset, const std::string& path, const std::string&, LoadProgress* progress) {
        record(path + " begins");
        if (path == "first.obj") {
            waitUntilCancelled(*progress);
            std::this_thread::sleep_for(50ms);  // a block still being parsed
            record(path + " ends");
            throw LoadCancelled();
        }
        loadTwoPolylines(dataset, path, {}, progress);
    });
    loader.start("first.obj");
    while ([&] { std::lock_guard<std::mutex> lock(logMutex); return log.empty(); }()) {
        std::this_thread::sleep_for(1ms);
    }
    loader.start("second.obj");
    EXPECT_EQ(loader.figures().fileName, "second.obj");
    const FinishedLoad finished = waitForOutcome(loader);
    EXPECT_EQ(finished.path, "second.obj");
    EXPECT_EQ(finished.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(log, (std::vector<std::string>{"first.obj begins", "first.obj ends", "second.obj begins"}));
}

// What shutting down relies on: waiting ends a held load, and a loader destroyed while loading
// cancels and waits instead of leaving a thread behind.
TEST(BackgroundLoader, CancelAndWaitEndsARunningLoad) {
    auto holdUntilCancelled = [](LineDataset&, const std::string&, const std::string&, LoadProgress* progress) {
        waitUntilCancelled(*progress);
        throw LoadCancelled();
    };
    BackgroundLoader loader(holdUntilCancelled);
    loader.start("a.obj");
    loader.start("b.obj");
    loader.cancelAndWait();
    EXPECT_FALSE(loader.busy());
    EXPECT_FALSE(loader.takeFinished().has_value());
    EXPECT_EQ(loader.figures().fileName, "");

    auto destroyed = std::make_unique<BackgroundLoader>(holdUntilCancelled);
    destroyed->start("c.obj");
    destroyed.reset();
}

// With the viewer's load function, the file reader, its figures reach the file's size, and the
// dataset is the preprocessed file.
TEST(BackgroundLoader, ARealFileIsReadWithItsProgress) {
    const fs::path path = fs::temp_directory_path() / ("filumen-background-" + std::to_string(getpid()) + ".obj");
    const std::string text = "v 0.1 0.2 0.3\nvt 0.5\nv 0.4 0.5 0.6\nvt 0.7\nl 1 2\n";
    std::ofstream(path, std::ios::binary) << text;
    BackgroundLoader loader(loadLineDataFile);
    loader.start(path.string());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    LoadFigures figures = loader.figures();
    while (figures.bytesRead < text.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        figures = loader.figures();
    }
    EXPECT_EQ(figures.fileName, path.filename().string());
    EXPECT_EQ(figures.fileSize, text.size());
    EXPECT_EQ(figures.bytesRead, text.size());
    std::optional<FinishedLoad> finished = waitForOutcome(loader);
    fs::remove(path);
    ASSERT_EQ(finished->outcome, LoadOutcome::Loaded) << finished->failure;
    EXPECT_EQ(finished->dataset.fileName, path.filename().string());
    EXPECT_EQ(finished->dataset.vertexCount, 2);
    EXPECT_EQ(finished->indices.size(), 2u);
}

}  // namespace
