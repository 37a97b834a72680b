#include "ui/RecentFiles.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/SafeFile.h"
#include "render/RenderSettings.h"
#include "render/SettingsSection.h"
#include "ui/FileBrowser.h"

std::vector<std::string> recentFiles;

namespace {

constexpr const char* recentFileKey = "RecentFile=";
constexpr const char* browserFolderKey = "BrowserFolder=";

// Read from the file, applied once it is read, so that the browser lists its folder only once.
std::string storedBrowserFolder;

// The settings file taken over from Dear ImGui; empty when none is kept.
std::string settingsFile;

// The entries of the handler's type; the pointers tell ReadLine which one a line belongs to.
int sessionTag;
int renderSettingsTag;

// The saved render settings skipped by the last read.
std::vector<IgnoredSetting> ignoredRenderSettings;

// The render settings as they were last read or written, to see when they change.
std::string keptRenderSettings;

bool fitsOnOneLine(const std::string& text) {
    return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

// The value of `line` after `key`, or nullptr when the line holds another key.
const char* valueAfter(const char* line, const char* key) {
    const size_t length = std::strlen(key);
    return std::strncmp(line, key, length) == 0 ? line + length : nullptr;
}

// The render settings stay as they are: a file without them keeps what the viewer has.
void clearAll(ImGuiContext*, ImGuiSettingsHandler*) {
    recentFiles.clear();
    storedBrowserFolder.clear();
    ignoredRenderSettings.clear();
}

void* openEntry(ImGuiContext*, ImGuiSettingsHandler*, const char* name) {
    if (std::strcmp(name, "Session") == 0) {
        return &sessionTag;
    }
    return std::strcmp(name, renderSettingsEntry) == 0 ? &renderSettingsTag : nullptr;
}

// Value by value: one bad line costs that setting alone.
void readRenderSettingLine(const char* line) {
    std::string error;
    if (!applyRenderSettingLine(renderSettings, line, error)) {
        ignoredRenderSettings.push_back({line, error});
    }
}

void readSessionLine(const char* line) {
    if (const char* file = valueAfter(line, recentFileKey)) {
        const bool listed = std::find(recentFiles.begin(), recentFiles.end(), file) != recentFiles.end();
        if (*file != '\0' && !listed && recentFiles.size() < recentFileLimit) {
            recentFiles.emplace_back(file);
        }
    } else if (const char* folder = valueAfter(line, browserFolderKey)) {
        storedBrowserFolder = folder;
    }
}

void readLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
    if (entry == &renderSettingsTag) {
        readRenderSettingLine(line);
    } else {
        readSessionLine(line);
    }
}

void applyAll(ImGuiContext*, ImGuiSettingsHandler*) {
    keptRenderSettings = renderSettingLines(renderSettings);
    std::error_code error;
    if (!storedBrowserFolder.empty() && std::filesystem::is_directory(storedBrowserFolder, error)) {
        fileBrowser.setDirectory(storedBrowserFolder);
    }
}

void writeAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
    out->appendf("[%s][Session]\n", handler->TypeName);
    for (const std::string& file : recentFiles) {
        out->appendf("%s%s\n", recentFileKey, file.c_str());
    }
    const std::string folder = fileBrowser.currentDirectory.string();
    if (fitsOnOneLine(folder)) {
        out->appendf("%s%s\n", browserFolderKey, folder.c_str());
    }
    out->append("\n");
    keptRenderSettings = renderSettingLines(renderSettings);
    out->appendf("[%s][%s]\n", handler->TypeName, renderSettingsEntry);
    out->append(keptRenderSettings.c_str());
    out->append("\n");
}

// Marks Dear ImGui's settings for saving when the render settings differ from those last read or
// written; Dear ImGui then asks for the save once IniSavingRate has passed, as after a window
// move. A comparison of the saved text, 27 short lines, costs microseconds a frame.
void markChangedRenderSettings() {
    if (renderSettingLines(renderSettings) != keptRenderSettings) {
        ImGui::MarkIniSettingsDirty();
    }
}

}  // namespace

void rememberRecentFile(const std::string& path) {
    if (!fitsOnOneLine(path)) {
        return;
    }
    recentFiles.erase(std::remove(recentFiles.begin(), recentFiles.end(), path), recentFiles.end());
    recentFiles.insert(recentFiles.begin(), path);
    if (recentFiles.size() > recentFileLimit) {
        recentFiles.resize(recentFileLimit);
    }
    if (ImGui::GetCurrentContext() != nullptr) {
        ImGui::MarkIniSettingsDirty();
    }
}

void installSessionSettingsHandler() {
    ImGuiSettingsHandler handler;
    handler.TypeName = settingsSectionType;
    handler.TypeHash = ImHashStr(settingsSectionType);
    handler.ClearAllFn = clearAll;
    handler.ReadInitFn = clearAll;
    handler.ReadOpenFn = openEntry;
    handler.ReadLineFn = readLine;
    handler.ApplyAllFn = applyAll;
    handler.WriteAllFn = writeAll;
    keptRenderSettings = renderSettingLines(renderSettings);
    // Newer releases wrap this in AddSettingsHandler; the list itself is the same in all of them.
    ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
}

void takeOverSettingsFile() {
    ImGuiIO& io = ImGui::GetIO();
    settingsFile = io.IniFilename != nullptr ? io.IniFilename : "";
    if (!settingsFile.empty()) {
        ImGui::LoadIniSettingsFromDisk(settingsFile.c_str());
    }
    io.IniFilename = nullptr;
}

std::string ignoredRenderSettingsMessage() { return ignoredSettingsMessage(ignoredRenderSettings); }

void saveSettingsWhenAsked() {
    markChangedRenderSettings();
    if (ImGui::GetIO().WantSaveIniSettings) {
        saveSettingsFile();
        ImGui::GetIO().WantSaveIniSettings = false;
    }
}

void saveSettingsFile() {
    if (settingsFile.empty() || !ImGui::GetCurrentContext()->SettingsLoaded) {
        return;
    }
    size_t size = 0;
    const char* settings = ImGui::SaveIniSettingsToMemory(&size);
    if (const std::error_code error = replaceFile(settingsFile, std::string_view(settings, size))) {
        std::fprintf(stderr, "Cannot save the settings to %s: %s\n", settingsFile.c_str(), error.message().c_str());
    }
}
