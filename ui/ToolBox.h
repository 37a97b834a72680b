#pragma once
// The tool box: a window along the left edge of the client area whose widgets edit
// renderSettings in place, the "Statistics" window in the top-right corner (frame rate and the
// figures of currentDataset), the file browser dialog, and the request to load the file the user
// confirms in it. Main thread only, inside the user-interface frame. Needs a Dear ImGui context,
// but no GL: the load itself is the host's (the shell installs it, app/DataLoad.h).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class BackgroundLoader;

// How the tool box asks its host to load a file: called with the file's absolute path, once per
// confirmation, inside drawToolBox. The host reports a failure with reportLoadFailure, now or in
// a later frame; success needs no report.
using LoadRequest = std::function<void(const std::string& path)>;

// Installs the load request; an empty one (the state at start) drops confirmed files.
void setLoadRequest(LoadRequest request);

// What the dialog does with a confirmed file, for every other way of choosing one (a recent file,
// a dropped file, the command line): clears loadMessage, then passes path to the load request, if
// there is one.
void requestFileLoad(const std::string& path);

// The background loader whose running load the tool box shows below its menu bar: the file name,
// a progress bar with the megabytes read of the file's size and the reading rate in MB/s, and a
// "Cancel" button that cancels it. nullptr (the state at start) shows nothing. Not owned.
void showLoadProgressOf(BackgroundLoader* loader);

// How the tool box asks its host for a screenshot ("File" > "Save Screenshot"): called inside
// drawToolBox. The host tells where it went with reportScreenshot.
using ScreenshotRequest = std::function<void()>;

// Installs the screenshot request; an empty one (the state at start) ignores the menu item.
void setScreenshotRequest(ScreenshotRequest request);

// Lays out the tool box, the statistics window, the colour legend (ui/ColorLegend.h) and the file
// browser dialog, then, when a file was confirmed in the dialog, clears the selection and passes
// the file to requestFileLoad. The tool box's menu bar holds "File" ("Load Data-File", "Save
// Screenshot", then the recent files of ui/RecentFiles.h, each passed to requestFileLoad) and
// "View" ("Frame Dataset", enabled while the dataset has vertices, and "Reset View"). Called by
// the shell's renderFrame once per frame between ImGui::NewFrame and ImGui::Render.
void drawToolBox();

// "View" > "Frame Dataset" (and the F key): flyCamera.frameBox with currentDataset's bounds,
// which does nothing before a dataset with vertices is loaded.
void frameDataset();
// "View" > "Reset View" (and the Home key): flyCamera.resetPose.
void resetView();

// Shows where a screenshot went, or why it failed: the message goes to screenshotMessage.
void reportScreenshot(std::string message);

// Shows why a load failed: the message goes to loadMessage and, with a line end, to the standard
// error stream.
void reportLoadFailure(std::string message);

// Shows what a successful load warned about (a file cut short, cells skipped), one line each, where
// load failures are shown; the loader already wrote them to the standard error stream. Nothing
// changes for an empty list.
void reportLoadWarnings(const std::vector<std::string>& warnings);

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

// Where the last screenshot went, or why it failed; empty when there is nothing to tell. Shown
// below loadMessage until the user dismisses it.
extern std::string screenshotMessage;
