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
#include "ui/FileBrowser.h"

std::vector<std::string> recentFiles;

namespace {

constexpr const char* recentFileKey = "RecentFile=";
constexpr const char* browserFolderKey = "BrowserFolder=";

// Read from the file, applied once it is read, so that the browser lists its folder only once.
std::string storedBrowserFolder;

// The settings file taken over from Dear ImGui; empty when none is kept.
std::string settingsFile;

bool fitsOnOneLine(const std::string& text) {
    return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

// The value of `line` after `key`, or nullptr when the line holds another key.
const char* valueAfter(const char* line, const char* key) {
    const size_t length = std::strlen(key);
    return std::strncmp(line, key, length) == 0 ? line + length : nullptr;
}

void clearAll(ImGuiContext*, ImGuiSettingsHandler*) {
    recentFiles.clear();
    storedBrowserFolder.clear();
}

void* openEntry(ImGuiContext*, ImGuiSettingsHandler*, const char* name) {
    // Any non-null pointer accepts the entry; there is only one.
    static int session;
    return std::strcmp(name, "Session") == 0 ? &session : nullptr;
}

void readLine(ImGuiContext*, ImGuiSettingsHandler*, void*, const char* line) {
    if (const char* file = valueAfter(line, recentFileKey)) {
        const bool listed = std::find(recentFiles.begin(), recentFiles.end(), file) != recentFiles.end();
        if (*file != '\0' && !listed && recentFiles.size() < recentFileLimit) {
            recentFiles.emplace_back(file);
        }
    } else if (const char* folder = valueAfter(line, browserFolderKey)) {
        storedBrowserFolder = folder;
    }
}

void applyAll(ImGuiContext*, ImGuiSettingsHandler*) {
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
    handler.TypeName = "Filumen";
    handler.TypeHash = ImHashStr("Filumen");
    handler.ClearAllFn = clearAll;
    handler.ReadInitFn = clearAll;
    handler.ReadOpenFn = openEntry;
    handler.ReadLineFn = readLine;
    handler.ApplyAllFn = applyAll;
    handler.WriteAllFn = writeAll;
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

void saveSettingsWhenAsked() {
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
