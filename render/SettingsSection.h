#pragma once
// The render settings as a section of an ini file: the form in which the viewer keeps them in
// imgui.ini from run to run, beside its session, and in which `filumen-render --settings FILE`
// reads them back, so that a picture made in the viewer can be made again in batch:
//
//     [Filumen][Render Settings]
//     backgroundColor=1,1,1
//     colorMode=Data
//     ...
//
// One name=value line per row of renderSettingTable, the value as settingText writes it. Reading
// applies the lines one by one through applySetting: a line with an unknown name or a bad value is
// skipped, the others still apply, and a setting without a line keeps its value. GL-free.

#include <string>
#include <string_view>
#include <vector>

#include "render/RenderSettings.h"

// The section's header as Dear ImGui's settings handlers name it: [type][entry].
constexpr const char* settingsSectionType = "Filumen";
constexpr const char* renderSettingsEntry = "Render Settings";

// The lines of the section without its header: "name=value\n" for every row, in the table's order.
std::string renderSettingLines(const RenderSettings& settings);

// Applies one line of the section. An empty line changes nothing and succeeds. Returns false, with
// settings unchanged and the reason in error, for a line without '=', an unknown name or a bad
// value (applySetting's message).
bool applyRenderSettingLine(RenderSettings& settings, std::string_view line, std::string& error);

// A line of the section that was not applied, and why.
struct IgnoredSetting {
    std::string line;
    std::string reason;
};

// What reading the section out of an ini file's text did.
struct SettingsSectionReading {
    bool found = false;                   // the text holds a [Filumen][Render Settings] section
    std::vector<IgnoredSetting> ignored;  // its lines that were not applied, in order
};

// Applies every line of each [Filumen][Render Settings] section in the text of an ini file, in
// order (lines end with "\n" or "\r\n"; a section runs to the next "[...]" line; lines starting
// with ';' are comments, as Dear ImGui reads them).
SettingsSectionReading applyRenderSettingsSection(RenderSettings& settings, std::string_view iniText);

// Reads the file at path whole and applies its section as above. Returns false, with settings
// unchanged and "cannot read settings file PATH: REASON" in error, when it cannot be read.
bool applyRenderSettingsFile(RenderSettings& settings, const std::string& path, SettingsSectionReading& reading,
                             std::string& error);

// What the viewer tells its user about the saved lines it skipped, all in one line:
// "Ignored 2 saved render settings: noSuch=1, layerCount=x"; empty when there are none.
std::string ignoredSettingsMessage(const std::vector<IgnoredSetting>& ignored);
