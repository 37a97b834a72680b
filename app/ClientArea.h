#pragma once
// Size of the main window's client area in pixels. Written by the shell at start-up and on
// resize; read by the camera, the renderer and the tool box.

#include <cstdint>

extern int32_t clientWidth;   // 1024 at start
extern int32_t clientHeight;  // 768 at start
