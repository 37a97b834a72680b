#pragma once
// The viewer's load path: the one way a line-data file becomes the current dataset and its
// geometry, whether it was chosen in the file browser, dropped on the window or named on the
// command line. Reading, parsing, preprocessing and flattening run on a worker thread
// (BackgroundLoader, data/BackgroundLoad.h), and so does the creation of the new buffers, in a
// context of its own that shares them with the main one; the main thread takes them over between
// two frames. Main thread only.
//
// A load that fails in any way leaves the viewer as it was: the current dataset, its geometry and
// its statistics stay, and the tool box says why (reportLoadFailure).

#include <string>

#include "platform/Result.h"

class BackgroundLoader;
struct GLFWwindow;

// The path of the last file loaded with polylines (as it was requested: absolute from the browser
// and the recent files); empty before. Screenshots go next to it.
extern std::string lastLoadedFile;

// The viewer's one background loader; the tool box shows its progress and offers its "Cancel".
BackgroundLoader& dataLoader();

// Creates the context, shared with mainWindow's, in which loads create their buffers; the shell
// calls it at start-up, before any load. Fails with "Failed to create the upload context\n".
Result startDataLoads(GLFWwindow* mainWindow);

// The shell's load request: starts loading path in the background. A load still running is
// cancelled and its outcome dropped.
void requestDataLoad(const std::string& path);

// Called by the shell once per frame, after the frame was presented: when the background load has
// ended, takes its buffers over and makes it the current dataset, drawn from the next frame on; the
// file becomes lastLoadedFile and goes to the top of the recent files (ui/RecentFiles.h). A
// load failure, a file without polylines ("file <name> holds no polylines") and a GPU object the
// GL refuses ("file <name> cannot be drawn: <the GL message>", "not enough memory to draw file
// <name>") are reported with reportLoadFailure; a cancelled load changes nothing and says nothing.
void finishDataLoad();

// The window's drop handler, for the paths GLFW hands over (count of them, UTF-8). The first file
// goes through the tool box's load request (requestFileLoad) as a file chosen in the dialog does;
// when there are more, the tool box says so ("only the first of 2 dropped files is loaded; the
// other was ignored", "only the first of 3 dropped files is loaded; the other 2 were ignored")
// until the load reports a failure of its own.
void loadDroppedFiles(int count, const char** paths);

// Cancels the background load, waits for its worker (which ends at its next step: between two
// buffers while it creates them), releases what it staged and closes the upload context; the
// shell calls it when it shuts down, before the main window goes.
void endDataLoads();
