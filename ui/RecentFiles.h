#pragma once
// The files opened last, the file browser's folder and the render settings, kept from run to run
// in Dear ImGui's imgui.ini through a settings handler of their own, so the viewer writes no file
// besides it:
//
//     [Filumen][Session]
//     RecentFile=/data/flow.obj
//     RecentFile=/data/older.obj
//     BrowserFolder=/data
//
//     [Filumen][Render Settings]
//     backgroundColor=1,1,1
//     ...
//
// The second section is render/SettingsSection.h's, which filumen-render --settings reads too.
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
// and repeats applied as above), moves fileBrowser to the stored folder when that is still a
// directory, and applies the saved render settings to renderSettings line by line
// (applyRenderSettingLine): a line with an unknown name or a bad value is skipped and kept for
// ignoredRenderSettingsMessage, a setting without a line keeps its value. Writing stores
// recentFiles, fileBrowser.currentDirectory and every render setting.
void installSessionSettingsHandler();

// What the last read of the settings skipped, as one message for the user ("Ignored 2 saved render
// settings: noSuch=1, layerCount=x"); empty when it skipped nothing.
std::string ignoredRenderSettingsMessage();

// Dear ImGui's settings file (io.IniFilename: imgui.ini in the working directory) holds these
// entries, the window layout and the rest of the context's settings. The viewer reads and writes
// it itself rather than through Dear ImGui, whose save truncates the file before writing it: a
// save replaces the file whole (replaceFile, platform/SafeFile.h), so a crash or a full disk
// during a save leaves the previous settings in place.

// Takes the settings file over from Dear ImGui: reads it now when it exists, then sets
// io.IniFilename to nullptr, so that Dear ImGui only asks for saves (io.WantSaveIniSettings).
// Without a file name (io.IniFilename nullptr) no file is kept. Call after
// installSessionSettingsHandler and before the first NewFrame.
void takeOverSettingsFile();

// Marks the settings for saving when renderSettings changed since the settings were last read or
// written (Dear ImGui asks for the save a few seconds later, io.IniSavingRate); when Dear ImGui
// asks for a save, saveSettingsFile and clear the request. Once per frame, after ImGui::Render.
void saveSettingsWhenAsked();

// Writes the context's settings to the file taken over, as Dear ImGui does when its context ends:
// only once the settings were read (the file or the first frame). A failure is written to the
// standard error stream ("Cannot save the settings to imgui.ini: <reason>"); the settings are
// tried again at the next change and when the viewer ends. Call before ImGui::DestroyContext.
void saveSettingsFile();
