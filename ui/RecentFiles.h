#pragma once
// The files opened last and the file browser's folder, kept from run to run in Dear ImGui's
// imgui.ini through a settings handler of their own, so the viewer writes no file besides it:
//
//     [Filumen][Session]
//     RecentFile=/data/flow.obj
//     RecentFile=/data/older.obj
//     BrowserFolder=/data
//
// Main thread only.

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t recentFileLimit = 10;

// Paths of the files opened last, most recent first, at most recentFileLimit, no repeats.
extern std::vector<std::string> recentFiles;

// Puts path at the top of recentFiles (moving it up when it is already listed; the oldest drops
// out beyond the limit) and marks Dear ImGui's settings for saving when a context exists. A path
// that is empty or holds a line break is not kept: it cannot be written as one line.
void rememberRecentFile(const std::string& path);

// Registers the settings handler with the current Dear ImGui context. Call after CreateContext
// and before the first NewFrame, which reads imgui.ini. Reading it replaces recentFiles (limit
// and repeats applied as above) and moves fileBrowser to the stored folder when that is still a
// directory; writing stores recentFiles and fileBrowser.currentDirectory.
void installSessionSettingsHandler();
