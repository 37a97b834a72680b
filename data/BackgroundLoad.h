#pragma once
// One line-data load at a time on a worker thread of its own, so that the thread which asks for it
// (the viewer's main thread) goes on drawing. The worker reads, parses and preprocesses the file
// into a dataset of its own and makes its index list for the GPU; the asking thread takes the finished load
// and decides what to do with it. Nothing here touches a dataset that is shown.
//
// Loads run one after another: a load that replaces a running one first waits on its worker for
// the cancelled load to end, so the parser's messages on stderr never interleave and keep their
// order. The asking thread never waits, except in cancelAndWait.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/LineDataset.h"
#include "data/LineFileReader.h"
#include "data/LineGeometry.h"

struct FinishedLoad;

// Reads the file at path into dataset, with its data values from the array valueName (empty: the
// file's default), updating progress and honouring its cancel request (by throwing LoadCancelled)
// as loadLineDataFile (formats/LineDataFile.h) does, which the viewer passes in. Failures are
// exceptions whose what() the user sees.
using LineLoadFunction = std::function<void(LineDataset& dataset, const std::string& path,
                                            const std::string& valueName, LoadProgress* progress)>;

enum class LoadOutcome { Loaded, Failed, Cancelled };

struct FinishedLoad {
    std::string path;                 // as given to start
    LoadOutcome outcome = LoadOutcome::Failed;
    LineDataset dataset;              // Loaded: read and preprocessed; may hold no vertex
    std::vector<uint32_t> indices;    // Loaded: polylineIndices of dataset (the upload copies the
                                      // vertices straight from its polylines)
    std::vector<PolylineRecord> polylines;  // Loaded: measurePolylines of dataset
    std::string failure;              // Failed: the loader's message; memory running out reads
                                      // "not enough memory to load file <name>"
};

// What a progress display shows of the running load.
struct LoadFigures {
    std::string fileName;     // file-name component of the path
    uint64_t bytesRead = 0;   // of fileSize, as the loader reports them
    uint64_t fileSize = 0;    // 0 until the loader knows it
    double seconds = 0.0;     // since start
    bool cancelling = false;  // cancel was asked for; the worker has not ended yet
    LoadPhase phase = LoadPhase::Reading;  // as the load reports it (LoadProgress::phase)
};

class BackgroundLoader {
public:
    explicit BackgroundLoader(LineLoadFunction load);
    // Cancels a running load and waits for its worker.
    ~BackgroundLoader();
    BackgroundLoader(const BackgroundLoader&) = delete;
    BackgroundLoader& operator=(const BackgroundLoader&) = delete;

    // Starts loading path, with its data values from the array valueName (empty: the file's
    // default), on a new worker. A load not yet taken is cancelled and dropped: its
    // outcome is never returned. When the system refuses a thread, the load finishes at once as
    // Failed.
    void start(const std::string& path, const std::string& valueName = {});

    // Asks the running load to stop; returns at once. The load then finishes as Cancelled, even
    // when its worker had already completed it.
    void cancel();

    // cancel, then waits until every worker has ended; afterwards nothing is busy.
    void cancelAndWait();

    // Whether a load was started whose outcome has not been taken yet.
    bool busy() const;

    // The running load's figures; all empty or zero when none is busy.
    LoadFigures figures() const;

    // The outcome of the load once its worker has ended (the worker is joined); nothing while it
    // runs or when no load is busy.
    std::optional<FinishedLoad> takeFinished();

private:
    struct Job;
    LineLoadFunction load;
    std::unique_ptr<Job> current;  // the newest load; it owns the cancelled one it waits for
};
