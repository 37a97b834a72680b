#pragma once
// The viewer's load path: the one way a line-data file becomes a dataset of the scene, whether it
// was chosen in the file browser, dropped on the window, named on the command line or picked from
// the recent files. Reading, parsing, preprocessing and flattening run on the loader's thread
// (BackgroundLoader, data/BackgroundLoad.h); once the main thread has taken the read load, the GPU
// worker (app/GpuWorker.h), whose context shares objects with the main one, creates its buffers;
// the main thread adds them to the scene between two frames. Nothing on those threads calls back
// into this file: the main thread takes what they finished. The GPU worker must run while loads
// do. Loads run one after another in the order asked. Main thread only.
//
// A load that fails in any way leaves the scene as it was and says why.

#include <optional>
#include <string>

#include "data/BackgroundLoad.h"

#include "render/Scene.h"

class UserMessages;

// What a finished load does to the scene.
enum class LoadMode {
    Replace,  // the file's dataset replaces every dataset ("Load Data-File", a recent file)
    Add,      // the file's dataset joins the others ("Add Data-File", drops, the command line)
    Reread,   // the file is read again into the dataset it was read into, with other data values
              // (the "Datasets" window's value choice); its place, visibility and colour stay
};

struct DataLoadRequest {
    std::string path;
    LoadMode mode = LoadMode::Add;
    std::string valueName;  // the value array to take the data values from; empty: the default
    DatasetId dataset = 0;  // Reread: the dataset to read again
};

// The path of the last file added to the scene (as it was requested: absolute from the browser
// and the recent files); empty before. Screenshots go next to it.
extern std::string lastLoadedFile;

// Whether a load is being read or uploaded, or waits for its turn.
bool dataLoadsBusy();

// What the tool box shows of the running load: the loader's figures while it reads and measures,
// the phase Uploading while its buffers are made; nothing when no load runs.
std::optional<LoadFigures> dataLoadFigures();

// Asks for a load. Replace cancels the running load and drops every load still waiting, then
// starts; Add and Reread wait behind the running and waiting loads.
void requestDataLoad(const DataLoadRequest& request);

// Cancels the running load (its reading or its upload) and drops every load still waiting (the
// tool box's "Cancel").
void cancelDataLoads();

// Called by the shell once per frame, after the frame was presented: when the running load has
// ended, adds its dataset to scene (after clearing it, for Replace; in place of the dataset it
// reads again, for Reread, unless that was removed meanwhile), drawn from the next frame on;
// the file becomes lastLoadedFile and goes to the top of the recent files (ui/RecentFiles.h), and
// what the reader warned about goes to messages. A load failure, a file without polylines
// ("file <name> holds no polylines"), a GPU object the GL refuses ("file <name> cannot be
// drawn: <the GL message>", "not enough memory to draw file <name>") and buffers that leave the
// driver too little address space to draw ("not enough memory to draw file <name>", see
// platform/AddressSpace.h) leave the scene as it was and
// go to messages as a LoadFailure; a cancelled load changes nothing and says nothing. Then starts
// the next waiting load, if any. Returns whether buffers were released (those of the datasets a
// Replace or a Reread replaced, or staged ones that were not added).
bool finishDataLoad(Scene& scene, UserMessages& messages);

// Cancels the running load and drops the waiting ones, waits for its worker (which ends at its
// next step: between two buffers while it creates them) and releases what it staged; the shell
// calls it when it shuts down, before the GPU worker stops.
void endDataLoads();
