#pragma once
// The shell started in this process on the display given by DISPLAY (Xvfb in scripts/test.sh),
// fresh for every test.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ClientArea.h"
#include "app/DataLoad.h"
#include "app/Shell.h"
#include "camera/FlyCamera.h"
#include "data/BackgroundLoad.h"
#include "render/RenderSettings.h"
#include "ui/ToolBox.h"

// Processes events until the condition holds; the X server delivers them asynchronously.
// The GL objects a dataset is drawn with: unchanged as long as it was not loaded again.
struct GpuNames {
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint inputLayout = 0;
    GLuint constantBuffer = 0;
    bool operator==(const GpuNames& other) const {
        return vertexBuffer == other.vertexBuffer && indexBuffer == other.indexBuffer &&
               inputLayout == other.inputLayout && constantBuffer == other.constantBuffer;
    }
};

// The GL objects of the viewer scene's dataset id; a failure when there is none.
inline GpuNames gpuNamesOf(DatasetId id) {
    const SceneDataset* dataset = viewerScene.find(id);
    if (dataset == nullptr) {
        ADD_FAILURE() << "no dataset " << id;
        return {};
    }
    return {dataset->geometry.vertexBuffer, dataset->geometry.indexBuffer, dataset->geometry.inputLayout,
            dataset->constantBuffer};
}

inline bool processEventsUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        processPendingEvents();
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Frames until the background loads have ended and were taken.
inline bool runFramesUntilLoaded() {
    return processEventsUntil([] {
        runFrame();
        return !dataLoadsBusy();
    });
}

inline UserRequest actionRequest(UserAction action) {
    UserRequest request;
    request.action = action;
    return request;
}

inline UserRequest fileRequest(UserAction action, const std::filesystem::path& path) {
    UserRequest request;
    request.action = action;
    request.path = path.string();
    return request;
}

inline UserRequest datasetRequest(UserAction action, DatasetId dataset) {
    UserRequest request;
    request.action = action;
    request.dataset = dataset;
    return request;
}

// The scene's datasets by file name, in the scene's order.
inline std::vector<std::string> sceneFileNames() {
    std::vector<std::string> names;
    for (const auto& dataset : viewerScene.datasets()) {
        names.push_back(dataset->data.fileName);
    }
    return names;
}

// The texts of userMessages, in order.
inline std::vector<std::string> messageTexts() {
    std::vector<std::string> texts;
    for (const UserMessage& message : userMessages.list()) {
        texts.push_back(message.text);
    }
    return texts;
}

// A temporary folder named with the process id, so test runs of other build trees keep out.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Writes `polylines` polylines of four vertices each.
inline void writeLines(const std::filesystem::path& path, int polylines) {
    std::ofstream file(path);
    for (int polyline = 0; polyline < polylines; ++polyline) {
        for (int vertex = 0; vertex < 4; ++vertex) {
            file << "v 0." << vertex + 1 << " 0." << polyline + 2 << " 0.5\nvt 0." << vertex << '\n';
        }
        file << "l\n";
    }
}

// Runs the viewer in a fresh folder of its own that links the shaders of the folder the test
// started in: the viewer keeps its settings (imgui.ini) in its working directory, and what one
// test sets, the render settings above all, must not reach the next one.
class FreshWorkingDirectory {
public:
    explicit FreshWorkingDirectory(const std::string& name) : folder(name), previous(std::filesystem::current_path()) {
        std::error_code missing;
        const std::filesystem::path shaders = std::filesystem::canonical(previous / "shaders", missing);
        if (!missing) {
            std::filesystem::create_directory_symlink(shaders, folder.path / "shaders");
        }
        std::filesystem::current_path(folder.path);
    }
    ~FreshWorkingDirectory() { std::filesystem::current_path(previous); }
    const std::filesystem::path& path() const { return folder.path; }

private:
    ScratchFolder folder;
    std::filesystem::path previous;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        workingDirectory = std::make_unique<FreshWorkingDirectory>("filumen_shell_test");
        // Earlier tests in this process may have resized the window, moved the camera or changed
        // the settings.
        clientWidth = 1024;
        clientHeight = 768;
        flyCamera = FlyCamera{};
        renderSettings = RenderSettings{};
        showStatistics = true;
        userMessages = UserMessages{};
        startUp();
        frameStart = std::chrono::steady_clock::now();
    }
    void TearDown() override {
        if (mainWindow != nullptr) {
            shutDown();
        }
        workingDirectory.reset();
    }

    std::unique_ptr<FreshWorkingDirectory> workingDirectory;
};
