/*
 * Writes the render settings as name=value lines and reads them back out of ini text. Reading
 * takes one line at a time: a bracketed line switches the section on or off, and the lines inside
 * it go through applyRenderSettingLine, whose failures are collected instead of ending the pass. A
 * file is read whole before its first line is applied, so a failed read leaves the settings alone.
 */
#include "render/SettingsSection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string sectionHeader() {
    return std::string("[") + settingsSectionType + "][" + renderSettingsEntry + "]";
}

// The next line of text, without its line end; text moves past it.
std::string_view takeLine(std::string_view& text) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final '\n', end is npos and end + 1 would wrap to 0: text would never shrink and
    // the caller's loop would not end. "a\r\nb" gives "a", then "b".
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

bool isSectionHeader(std::string_view line) {
    // The size test comes first because front and back are undefined on an empty line.
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// A folder opens, and its read fails with EISDIR.
bool readWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    char block[4096];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
        text.append(block, count);
    }
    // errno is saved before fclose, which may overwrite it. fread returns 0 both at the end and on
    // an error, so ferror tells them apart.
    const int reason = errno;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = std::strerror(reason);
    }
    return !failed;
}

bool isComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

}  // namespace

std::string renderSettingLines(const RenderSettings& settings) {
    std::string lines;
    for (const RenderSettingRow& row : renderSettingTable) {
        lines += std::string(row.name) + "=" + settingText(settings, row) + "\n";
    }
    return lines;
}

bool applyRenderSettingLine(RenderSettings& settings, std::string_view line, std::string& error) {
    if (line.empty()) {
        return true;
    }
    // Only the first '=' splits the line: "a=b=c" gives the name "a" and the value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        error = "expected NAME=VALUE";
        return false;
    }
    return applySetting(settings, line.substr(0, equals), line.substr(equals + 1), error);
}

SettingsSectionReading applyRenderSettingsSection(RenderSettings& settings, std::string_view iniText) {
    const std::string header = sectionHeader();
    SettingsSectionReading reading;
    bool inSection = false;
    while (!iniText.empty()) {
        const std::string_view line = takeLine(iniText);
        if (isSectionHeader(line)) {
            // Any other header ends the section, and a repeated one opens it again; found stays
            // true once set.
            inSection = line == header;
            reading.found = reading.found || inSection;
            continue;
        }
        std::string error;
        // The tests run left to right, so lines outside the section never reach the settings. The
        // line is copied into the list because it is only a view into iniText.
        if (inSection && !isComment(line) && !applyRenderSettingLine(settings, line, error)) {
            reading.ignored.push_back({std::string(line), error});
        }
    }
    return reading;
}

bool applyRenderSettingsFile(RenderSettings& settings, const std::string& path, SettingsSectionReading& reading,
                             std::string& error) {
    std::string text;
    if (!readWholeFile(path, text, error)) {
        // The right side is built first, so the system's reason is wrapped in the message before
        // error is overwritten.
        error = "cannot read settings file " + path + ": " + error;
        return false;
    }
    reading = applyRenderSettingsSection(settings, text);
    return true;
}

std::string ignoredSettingsMessage(const std::vector<IgnoredSetting>& ignored) {
    if (ignored.empty()) {
        return {};
    }
    std::string message = "Ignored " + std::to_string(ignored.size()) + " saved render setting" +
                          (ignored.size() == 1 ? "" : "s") + ":";
    for (size_t index = 0; index < ignored.size(); ++index) {
        // Only the lines are listed; their reasons stay in the reading.
        message += (index == 0 ? " " : ", ") + ignored[index].line;
    }
    return message;
}
