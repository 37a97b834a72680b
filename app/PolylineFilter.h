#pragma once
// The viewer's length and value filters and its spheres: one set of criteria for the whole scene
// (polylineCriteria, in the scene's units, data/PolylineSelection.h), applied to every dataset.
// Selecting the polylines and making the index buffer of the shown ones run on the GPU worker
// (app/GpuWorker.h), so that the frames go on meanwhile; the main thread swaps the new index
// buffers in between two frames, and the vertex buffers stay. Main thread only.

#include <optional>
#include <string>

#include "data/PolylineSelection.h"
#include "render/Scene.h"

class UserMessages;

extern PolylineCriteria polylineCriteria;

// Once per frame: takes a finished selection into the scene, then starts one for the datasets
// whose drawn polylines do not follow polylineCriteria (new datasets, datasets read again, changed
// criteria or a changed scene frame), unless one still runs.
void updatePolylineFilter(Scene& scene);

// Whether a selection runs on the worker: it reads the scene's datasets, which must stay as they
// are until it ends (finishDataLoad waits for the next frame).
bool polylineFilterRunning();

// Waits for a running selection and takes it into scene; before a dataset is removed.
void waitForPolylineFilter(Scene& scene);

// Waits for a running selection and releases what it made; at shutdown, before the worker stops.
void endPolylineFilter();

// The lengths and mean values of the visible datasets' polylines, measured with their first
// selection, for the filter sliders; nothing before one is measured.
std::optional<PolylineRanges> visiblePolylineRanges(const Scene& scene);

// Writes the shown polylines of the visible datasets to path, in the type its extension names
// (formats/LineFileOutput.h), in their own coordinates and values. An existing file is replaced
// only when replaceExisting. Reports where they went or why not in messages.
void saveShownPolylines(const Scene& scene, const std::string& path, bool replaceExisting, UserMessages& messages);
