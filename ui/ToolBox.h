#pragma once
// The tool box: a window along the left edge of the client area whose widgets edit
// renderSettings in place, the "Statistics" window in the top-right corner (frame rate and the
// figures of currentDataset), the file browser dialog, and the load of the file the user confirms
// in it. Main thread only, inside the user-interface frame.

#include <cstddef>
#include <string>
#include <vector>

// Lays out the tool box, the statistics window and the file browser dialog, then hands a file
// confirmed in the dialog to uploadLineGeometry. Called by renderFrame once per frame between
// ImGui::NewFrame and ImGui::Render. A load that fails or finds no polylines never leaves this
// call: its message goes to loadMessage and to the standard error stream.
void drawToolBox();

// Whether the "Statistics" window is shown: true at start; its close button sets it to false for
// the rest of the run.
extern bool showStatistics;

// The last frame-rate samples in frames per second, oldest first; one is added per frame while
// the statistics window is shown, and at most frameRateHistoryLength are kept.
constexpr size_t frameRateHistoryLength = 90;
extern std::vector<float> frameRateHistory;

// Why the last load failed (the load failure's message, or that the file held no polylines);
// empty when there is nothing to tell. Shown at the top of the tool box until the next load or
// until the user dismisses it.
extern std::string loadMessage;
