#pragma once
// Command line of filumen-render: what to draw, from where, how large, with which settings.
// GL-free, so tests check it without a display.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "camera/Turntable.h"
#include "platform/CommandLine.h"
#include "render/PictureFilter.h"
#include "render/RenderSettings.h"

// Pictures for figures and movies: size beyond one render target, supersampling, a transparent
// background, turntable movies and views along the axes.
struct PictureOptions {
    int32_t tileWidth = 0;  // 0: tiles only when the picture is larger than the GL draws at once
    int32_t tileHeight = 0;
    int32_t supersample = 1;  // 1..4: drawn this many times larger and filtered down
    DownsampleFilter filter = DownsampleFilter::Box;
    bool transparent = false;     // RGBA PNG, alpha the tubes' coverage, no background
    double turntableSeconds = 0.0;  // > 0: a movie of one turn about the vertical axis
    int32_t framesPerSecond = 30;
    bool axisViewGiven = false;  // --view: yaw and pitch from axisView, and --frame
    AxisView axisView = AxisView::MinusZ;
};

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
    PictureOptions picture;
};

// The usage text, with the names of every render setting.
std::string renderUsage();

// The frames of a turntable movie: the seconds times the rate, at least 1.
int32_t turntableFrameCount(const PictureOptions& picture);

// Whether path names numbered PNG frames rather than a movie file: it holds a printf-style number
// (%d, or %0Nd for N digits).
bool namesNumberedFrames(std::string_view path);

// pattern with its one %d or %0Nd replaced by frame (zero-padded to N digits) and each %% by %.
// False for a pattern without exactly one number or with any other % sequence.
bool numberedFramePath(std::string_view pattern, int32_t frame, std::string& path);

// Parses argv[1..argc-1] into options and settings (first each "--settings FILE", the
// [Filumen][Render Settings] section of FILE read as render/SettingsSection.h reads it, with a line
// on stderr for each value skipped; then each "--set name=value" through applySetting), in the
// style of platform/CommandLine.h. The returned command line carries help, version, or the reason
// for the first bad argument in error (a settings file that cannot be read is one); options and
// settings are then partly set.
CommandLine parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, RenderSettings& settings);
