#pragma once
// Pictures of any size: drawn tile by tile into the back buffer, each tile through its part of
// the whole picture's projection (camera/PictureTiles.h), and put together in memory. Main
// thread, with the device created.

#include <cstdint>
#include <vector>

#include "render/FramePasses.h"

// The largest picture the GL can draw at once: its framebuffer side limits and the pixels whose
// k-buffer fits in one shader storage binding (and under kBufferByteLimit).
struct PictureLimits {
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int64_t maxPixels = 0;
};
PictureLimits queryPictureLimits();

// Draws the pictureWidth x pictureHeight picture that tileFrame's camera sees (its projection
// made for the picture's aspect ratio) tile by tile: each tile is tileFrame.width x
// tileFrame.height, the size the resources and the back buffer were made for. tileFrame.picture
// says whether the background is left out; the tiles' places are set here. Returns the picture as
// sRGB-encoded RGBA, top row first. A picture that is one tile is exactly what renderPasses draws.
std::vector<uint8_t> renderTiledPicture(const FrameInputs& tileFrame, int32_t pictureWidth, int32_t pictureHeight);
