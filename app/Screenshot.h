#pragma once
// Screenshots of the viewer: the picture of the frame passes, without the user interface, as a
// PNG file next to the last loaded file. "File" > "Save Screenshot" and F12 ask for one; the
// frame takes it right after its passes, before the user interface is drawn on top.

#include <ctime>
#include <filesystem>
#include <string>

// Asks the next frame for a screenshot (the tool box's screenshot request and the F12 key).
void requestScreenshot();

class UserMessages;

// When a screenshot was asked for: reads the back buffer (clientWidth x clientHeight), writes it
// to screenshotPath(the folder of lastLoadedFile, or the working directory before any load,
// lastLoadedFile, now) and tells the user where it went, or why it failed (a Screenshot message).
// Called by renderFrame between the passes and the user interface.
void saveRequestedScreenshot(UserMessages& messages);

// The file for a screenshot of the dataset loaded from datasetPath (empty: none loaded) taken at
// the local time `time`, in directory: "<stem of datasetPath>-YYYYMMDD-HHMMSS.png", or
// "filumen-YYYYMMDD-HHMMSS.png" without a dataset. When that file exists, "-2", "-3", ... is put
// before ".png", so an earlier screenshot is never overwritten.
std::filesystem::path screenshotPath(const std::filesystem::path& directory, const std::string& datasetPath,
                                     std::time_t time);
