#pragma once
// The viewer's load path: the one way a line-data file becomes the current dataset and its
// geometry. The shell installs loadDataFile as the tool box's load request; a later command-line
// file or a dropped file goes through it as well.

#include <string>

// The path of the last file that loadDataFile loaded with polylines (given to it as it came,
// absolute from the browser and the recent files); empty before. Screenshots go next to it.
extern std::string lastLoadedFile;

// Loads the file at path with uploadLineGeometry on the calling (main) thread. A load failure
// (missing file, wrong extension, unreadable, ...) and a file without polylines ("file <name>
// holds no polylines") are reported to the tool box with reportLoadFailure; the viewer goes on
// with what it had. A GPU object the GL refuses ends the viewer: the message on the standard
// error stream, exit code -1. A successful load sets lastLoadedFile and puts the file at the top
// of the recent files (ui/RecentFiles.h).
void loadDataFile(const std::string& path);
