#pragma once
// The shell started in this process on the display given by DISPLAY (Xvfb in scripts/test.sh),
// fresh for every test.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ClientArea.h"
#include "app/Shell.h"
#include "camera/FlyCamera.h"
#include "render/RenderSettings.h"
#include "ui/ToolBox.h"

// Processes events until the condition holds; the X server delivers them asynchronously.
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

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        // Earlier tests in this process may have resized the window, moved the camera or changed
        // the settings.
        clientWidth = 1024;
        clientHeight = 768;
        flyCamera = FlyCamera{};
        renderSettings = RenderSettings{};
        showStatistics = true;
        startUp();
        frameStart = std::chrono::steady_clock::now();
    }
    void TearDown() override {
        if (mainWindow != nullptr) {
            shutDown();
        }
    }
};
