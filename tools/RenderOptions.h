#pragma once
// Command line of filumen-render: what to draw, from where, how large, with which settings.
// GL-free, so tests check it without a display.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"
#include "render/RenderSettings.h"

struct RenderOptions {
    std::vector<std::string> inputPaths;  // the line-data files, drawn together in one scene
    std::string outputPath;  // PNG to write; empty: write none
    int32_t width = 1024;
    int32_t height = 768;
    // The default pose looks along +z at the whole unit cube, where every dataset lies.
    float position[3] = {0.5f, 0.5f, -1.0f};
    float yaw = 0.0f;    // radians
    float pitch = 0.0f;  // radians; the camera clamps it to +-1.5607964
    int32_t frames = 0;  // frames to time; 0: render one frame untimed
    bool frame = false;  // the camera frames the scene's bounds from its pose (as the viewer's F)
};

// The usage text, with the names of every render setting.
std::string renderUsage();

// Parses argv[1..argc-1] into options and settings (each "--set name=value" through
// applySetting), in the style of platform/CommandLine.h. The returned command line carries help,
// version, or the reason for the first bad argument in error; options and settings are then
// partly set.
CommandLine parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, RenderSettings& settings);
