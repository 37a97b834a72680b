#pragma once
// Screenshots of the viewer: the picture of the frame passes, without the user interface, as a
// PNG file next to the last loaded file. "File" > "Save Screenshot" and F12 ask for one; the
// frame takes it right after its passes, before the user interface is drawn on top.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// Asks the next frame for a screenshot (the tool box's screenshot request and the F12 key).
void requestScreenshot();

class UserMessages;

// When a screenshot was asked for and the frame's scene is drawn whole (drawnSceneFraction,
// render/KeptComposite.h): reads the back buffer (clientWidth x clientHeight), saves it with
// saveScreenshot(the folder of lastLoadedFile, lastLoadedFile, now) and tells the user the message
// (a Screenshot message). While the picture is still being refined the request waits, frame
// after frame, and the first whole picture is saved: that of the view the user then rests at,
// should the camera have moved meanwhile. Called by renderFrame between the passes and the user
// interface.
void saveRequestedScreenshot(UserMessages& messages);

// Saves rgba (width x height pixels as readBackBuffer gives them) as a PNG screenshot of the
// dataset loaded from datasetPath (empty: none loaded) taken at the local time `time`, and returns
// what to tell the user: "Screenshot saved: <absolute path>" or "Screenshot failed: <reason>"
// ("Screenshot failed: No space left on device").
//
// The file goes into folder (the working directory when empty); when that folder cannot be
// written (read-only, no permission, gone), into picturesFolder(), and the message names where it
// went; when both fail, the message gives both reasons with their folders. The name is
// "<stem of datasetPath>-YYYYMMDD-HHMMSS.png", or "filumen-YYYYMMDD-HHMMSS.png" without a
// dataset, with "-2", "-3", ... before ".png" while the name is taken: no file is ever replaced,
// not even one that another viewer saves under the same name at the same moment. A stem too long
// for the folder's file names is cut short, at a UTF-8 character boundary. The file appears
// whole or not at all (writeNewFile, platform/SafeFile.h).
std::string saveScreenshot(const std::filesystem::path& folder, const std::string& datasetPath,
                           const std::vector<uint8_t>& rgba, int32_t width, int32_t height, std::time_t time);

// A path for a file saved like a screenshot of the dataset loaded from datasetPath at `time`,
// with another extension (".mp4"): in the dataset's folder (the working directory when empty),
// else, when that folder cannot be written, in picturesFolder(); named as saveScreenshot names,
// with the first "-N" that no file holds now. The caller creates the file.
std::filesystem::path freeSavingPath(const std::string& datasetPath, std::time_t time, const char* extension);

// Where screenshots go when the data's folder cannot take them: XDG_PICTURES_DIR from the
// environment, else as $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs) sets it, else
// the home folder ($HOME): the first of these that is an existing folder, as an absolute path.
// Empty when none is.
std::filesystem::path picturesFolder();
