// The render settings as an ini section (render/SettingsSection.h): written in full, read back
// exactly, and read value by value, whatever else the file holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/SettingsSection.h"

namespace {

// Changes a sample of settings of different kinds. The values 1/3 and -1e-7 read back exactly only
// if enough digits or an exponent are written. Setting just the middle background component shows
// that a multi-part value keeps its order.
RenderSettings changedSettings() {
    RenderSettings settings;
    settings.backgroundColor[1] = 0.1f;
    settings.layerCount = 3;
    settings.colorMode = MappingMode::Direction;
    settings.colorMap = ColorMap::Viridis;
    settings.invertAlpha = true;
    settings.radiusBounds[1] = 1.0f / 3.0f;
    settings.lightDirection[2] = -1e-7f;
    return settings;
}

TEST(SettingsSection, EverySettingIsWrittenAndReadBackExactlyAmongOtherSections) {
    const RenderSettings saved = changedSettings();
    const std::string lines = renderSettingLines(saved);
    // Searching backwards from position 0 can match only at the start, so this tests the first
    // line. It also requires the shortest text for the float: 0.1, not 0.100000001.
    EXPECT_EQ(lines.rfind("backgroundColor=1,0.1,1\n", 0), 0u) << lines;
    EXPECT_NE(lines.find("\ncolorMode=Direction\n"), std::string::npos) << lines;
    // The sections on both sides hold real setting names with other values, so a reader that
    // ignores section borders would end up with layerCount 5 or staticRadius 0.5. The header ends
    // in CR LF and the lines after it in LF, so both line ends must work in one file.
    const std::string ini = "[Window][Debug##Default]\nPos=60,60\n\n[Filumen][Session]\nlayerCount=5\n\n"
                            "[Filumen][Render Settings]\r\n" + lines + "\n[Filumen][Other]\nstaticRadius=0.5\n";

    RenderSettings read;
    const SettingsSectionReading reading = applyRenderSettingsSection(read, ini);
    EXPECT_TRUE(reading.found);
    EXPECT_TRUE(reading.ignored.empty());
    EXPECT_EQ(renderSettingLines(read), lines) << "the other sections' lines are not taken";
}

// Each bad line is skipped and named with its reason; the good ones around it apply, and a
// setting without a line keeps its value.
TEST(SettingsSection, BadLinesAreSkippedOneByOne) {
    // Direction is a valid mode for colour but not for radius, so the same word is taken on one
    // line and refused on another. The last line ends in CR LF, and its value must still read as
    // 8.
    const std::string ini = "[Filumen][Render Settings]\n"
                            "staticRadius=0.004\n"
                            "noSuch=1\n"
                            "layerCount=x\n"
                            "just words\n"
                            "; a comment\n"
                            "\n"
                            "colorMode=Direction\n"
                            "radiusMode=Direction\n"
                            "tubeColor=0.5,0.5\n"
                            "shininess=8\r\n";
    RenderSettings settings;
    // Set before reading and absent from the section, so a reader that first resets everything to
    // the initial values would be caught.
    settings.invertRadius = true;
    const SettingsSectionReading reading = applyRenderSettingsSection(settings, ini);
    RenderSettings expected;
    expected.invertRadius = true;
    expected.staticRadius = 0.004f;
    expected.colorMode = MappingMode::Direction;
    expected.shininess = 8.0f;
    EXPECT_EQ(renderSettingLines(settings), renderSettingLines(expected));

    // Listed in file order. The comment line and the empty line are missing here because they are
    // passed over without a report.
    const std::vector<std::pair<std::string, std::string>> ignored = {
        {"noSuch=1", "unknown setting noSuch"},
        {"layerCount=x", "invalid value 'x' for setting layerCount"},
        {"just words", "expected NAME=VALUE"},
        {"radiusMode=Direction", "invalid value 'Direction' for setting radiusMode"},
        {"tubeColor=0.5,0.5", "invalid value '0.5,0.5' for setting tubeColor"},
    };
    // Stops the test on a different count, since the loop below indexes the reading's list by the
    // expected size.
    ASSERT_EQ(reading.ignored.size(), ignored.size());
    for (size_t index = 0; index < ignored.size(); ++index) {
        EXPECT_EQ(reading.ignored[index].line, ignored[index].first);
        EXPECT_EQ(reading.ignored[index].reason, ignored[index].second);
    }
    EXPECT_EQ(ignoredSettingsMessage(reading.ignored),
              "Ignored 5 saved render settings: noSuch=1, layerCount=x, just words, radiusMode=Direction, "
              "tubeColor=0.5,0.5");
    // A single entry takes the singular "setting", and an empty list gives an empty message.
    EXPECT_EQ(ignoredSettingsMessage({reading.ignored[0]}), "Ignored 1 saved render setting: noSuch=1");
    EXPECT_EQ(ignoredSettingsMessage({}), "");

    // A text without the render section is reported as not found, which differs from a section
    // that is present but has bad lines.
    RenderSettings untouched;
    EXPECT_FALSE(applyRenderSettingsSection(untouched, "[Filumen][Session]\nRecentFile=/a.obj\n").found);
}

TEST(SettingsSection, AFileThatCannotBeReadSaysWhy) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("filumen_settings_section_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is read below.
    std::ofstream(folder / "imgui.ini") << "[Filumen][Render Settings]\nshininess=4\nnoSuch=1\n";
    RenderSettings settings;
    SettingsSectionReading reading;
    std::string error;
    ASSERT_TRUE(applyRenderSettingsFile(settings, (folder / "imgui.ini").string(), reading, error)) << error;
    EXPECT_EQ(settings.shininess, 4.0f);
    // A bad line does not make the file unreadable: the call succeeds and lists the line.
    EXPECT_EQ(reading.ignored.size(), 1u);

    // The two paths fail at different steps: a missing file cannot be opened, while on Linux a
    // directory opens for reading and fails only at the read. Both must give the system's reason.
    const std::pair<std::string, std::string> failures[] = {
        {(folder / "missing.ini").string(), "No such file or directory"},
        {folder.string(), "Is a directory"},
    };
    for (const auto& [path, reason] : failures) {
        EXPECT_FALSE(applyRenderSettingsFile(settings, path, reading, error));
        EXPECT_EQ(error, "cannot read settings file " + path + ": " + reason);
    }
    // The failed reads must leave the value loaded earlier in place.
    EXPECT_EQ(settings.shininess, 4.0f);
    std::filesystem::remove_all(folder);
}

}  // namespace
