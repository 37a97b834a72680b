// imgui.ini as the viewer keeps it (ui/RecentFiles.h): read at start, saved whole when Dear ImGui
// asks, and never lost to a save that fails part-way. Dear ImGui without a renderer or a window.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "render/RenderSettings.h"
#include "render/SettingsSection.h"
#include "tests/data/TestFolder.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/ui/HeadlessUi.h"
#include "ui/RecentFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string oldSettings = "[Filumen][Session]\nRecentFile=/data/old.obj\n";

class SettingsFileTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        settingsPath = writeFile("imgui.ini", oldSettings);
        createHeadlessUiContext(ImVec2(1024, 768));
        ImGui::GetIO().IniFilename = settingsPath.c_str();
        installSessionSettingsHandler();
    }
    void TearDown() override {
        ImGui::DestroyContext();
        recentFiles.clear();
        TestFolder::TearDown();
    }

    std::string settingsOnDisk() const {
        std::ifstream in(settingsPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::set<std::string> namesInFolder() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::string settingsPath;
};

TEST_F(SettingsFileTest, IsReadAtStartAndSavedWholeWhenDearImGuiAsks) {
    takeOverSettingsFile();
    EXPECT_EQ(recentFiles, std::vector<std::string>{"/data/old.obj"});
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr) << "Dear ImGui would truncate the file before writing it";

    ImGui::GetIO().IniSavingRate = 0.05f;
    rememberRecentFile("/data/new.obj");
    // As the viewer's frames do; a save is asked for once the change is 0.05 s old.
    for (int frame = 0; frame < 10; ++frame) {
        ImGui::NewFrame();
        ImGui::Render();
        saveSettingsWhenAsked();
    }
    EXPECT_FALSE(ImGui::GetIO().WantSaveIniSettings);
    EXPECT_NE(settingsOnDisk().find("[Filumen][Session]\nRecentFile=/data/new.obj\nRecentFile=/data/old.obj\n"),
              std::string::npos)
        << settingsOnDisk();
    EXPECT_EQ(namesInFolder(), std::set<std::string>{"imgui.ini"});
}

TEST_F(SettingsFileTest, ASaveThatFailsPartWayKeepsTheOldFile) {
    takeOverSettingsFile();
    for (int file = 0; file < 8; ++file) {
        rememberRecentFile("/data/" + std::string(1000, 'x') + std::to_string(file) + ".obj");
    }
    testing::internal::CaptureStderr();
    {
        const FileSizeLimit limit(4096);
        saveSettingsFile();
    }
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(settingsOnDisk(), oldSettings);
    EXPECT_EQ(namesInFolder(), std::set<std::string>{"imgui.ini"});
    EXPECT_EQ(reported, "Cannot save the settings to " + settingsPath + ": File too large\n");

    // With room again, the next save goes through.
    saveSettingsFile();
    EXPECT_NE(settingsOnDisk().find("RecentFile=/data/" + std::string(1000, 'x') + "7.obj\n"), std::string::npos);
}

// A render setting changed in the tool box is saved a moment later, as a window move is; while
// nothing changes, nothing is saved.
TEST_F(SettingsFileTest, ChangedRenderSettingsAreSavedAMomentLater) {
    renderSettings = RenderSettings{};
    takeOverSettingsFile();
    ImGui::GetIO().IniSavingRate = 0.05f;
    const auto runFrames = [] {
        for (int frame = 0; frame < 10; ++frame) {
            ImGui::NewFrame();
            ImGui::Render();
            saveSettingsWhenAsked();
        }
    };
    runFrames();
    EXPECT_EQ(settingsOnDisk(), oldSettings) << "nothing changed";

    renderSettings.shininess = 8.0f;
    runFrames();
    EXPECT_NE(settingsOnDisk().find("[Filumen][Render Settings]\n" + renderSettingLines(renderSettings)),
              std::string::npos)
        << settingsOnDisk();
    EXPECT_NE(settingsOnDisk().find("RecentFile=/data/old.obj\n"), std::string::npos);
    renderSettings = RenderSettings{};
}

}  // namespace
