#pragma once
// The tool box: a window along the left edge of the client area whose widgets edit
// renderSettings in place, the "Statistics" window in the top-right corner (frame rate, the
// figures of the selected dataset and the totals of the visible ones), the "Datasets" window, the
// colour legend and the file browser dialog. Everything else the user asks for (loading and adding
// files, removing, hiding and colouring datasets, a screenshot, framing, cancelling a load,
// dismissing a message) is returned as UserRequest values for the shell to act on: the tool box
// changes neither the scene nor the messages. Main thread only, inside the user-interface frame.
// Needs a Dear ImGui context, but no GL.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/BackgroundLoad.h"
#include "render/Scene.h"
#include "ui/PolylineFilterWindow.h"
#include "ui/UserMessages.h"
#include "ui/UserRequest.h"

// A screenshot drawn in tiles or a turntable recorded, frame by frame, in the background.
struct PictureProgress {
    std::string what;  // "Saving screenshot 4096 x 3072", "Recording turntable"
    size_t done = 0;   // tiles or frames drawn
    size_t total = 0;
};

// What the tool box shows and does not own.
struct ToolBoxView {
    const Scene& scene;
    const UserMessages& messages;
    // The running load, shown below the menu bar with a progress bar and "Cancel"; nothing while
    // no load runs.
    std::optional<LoadFigures> loading;
    // The polyline filters' window (ui/PolylineFilterWindow.h); none when null.
    const PolylineFilterView* filters = nullptr;
    // The screenshot or turntable under way, shown with a progress bar and "Cancel" (a
    // CancelPicture request); nothing while none is.
    std::optional<PictureProgress> picture = std::nullopt;
    // The share of the drawing order that the frames have drawn so far (render/KeptComposite.h)
    // and the drawn polylines of the visible datasets: "drawn 35 % of 1,000,000 polylines" below
    // the load progress while the share is below 1; nothing once everything is drawn.
    double drawnFraction = 1.0;
    int64_t drawnPolylines = 0;
};

// Lays out the tool box, the statistics and datasets windows, the colour legend
// (ui/ColorLegend.h) and the file browser dialog, and returns what the user asked for, in the
// order asked. The tool box's menu bar holds "File" ("Load Data-File" and "Add Data-File", which
// open the browser for a LoadFile or an AddFile request, "Save Screenshot", "Save Screenshot
// As" (1x, 2x or 4x the client size, or a size typed in: a SaveScreenshotAs request), "Record
// Turntable" (seconds and frames per second: a RecordTurntable request), then the recent files
// of ui/RecentFiles.h, each a LoadFile request) and "View" ("Frame Dataset", enabled while a
// visible dataset has vertices, "Reset View" and "Reset Settings"), and, while the scene is empty
// and no load runs, the hint of ui/OpenFileHint.h. Called by the shell's frame once per frame
// between ImGui::NewFrame and ImGui::Render.
std::vector<UserRequest> drawToolBox(const ToolBoxView& view);

// The right edge of the tool box in the last frame that drew it, in pixels from the client area's
// left edge; 0 before. The view right of it is what the tool box leaves free.
float toolBoxRightEdge();

// Whether the "Statistics" window is shown: true at start; its close button sets it to false for
// the rest of the run.
extern bool showStatistics;

// The last frame-rate samples in frames per second, oldest first; one is added per frame while
// the statistics window is shown, and at most frameRateHistoryLength are kept.
constexpr size_t frameRateHistoryLength = 90;
extern std::vector<float> frameRateHistory;
