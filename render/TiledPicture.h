#pragma once
// Pictures of any size: drawn tile by tile into the back buffer and put together in memory. Main
// thread, with the device created.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "camera/PictureTiles.h"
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
// While the GL takes a framebuffer and a viewport of the picture's size (and the resolve pass is
// on), every tile's tubes are rasterised with the whole picture's projection in the whole
// picture's pixel grid, each pixel exactly as a picture drawn at once has it, so the tiled
// picture equals the untiled one; beyond that, each tile is drawn through its part of the
// projection, and tube edges may round differently at a few pixels.
std::vector<uint8_t> renderTiledPicture(const FrameInputs& tileFrame, int32_t pictureWidth, int32_t pictureHeight);

// A tiled picture drawn one tile at a time, for a caller that spreads the tiles over several
// frames (the viewer); renderTiledPicture is this in one loop. Main thread; the object must end
// before the device does.
class TiledPictureDrawing {
public:
    // A pictureWidth x pictureHeight picture in tiles of tileWidth x tileHeight (all at least 1),
    // in the picture's pixel grid when the GL and resolveEnabled allow (see renderTiledPicture).
    // The tiles go into the back buffer, which must then be of the tile size, or, with
    // ownTarget, into a colour target of the tile size made here (the viewer's back buffer is
    // the window's); either way, the k-buffer must hold a tile.
    TiledPictureDrawing(int32_t pictureWidth, int32_t pictureHeight, int32_t tileWidth, int32_t tileHeight,
                        bool resolveEnabled, bool ownTarget = false);
    ~TiledPictureDrawing();  // releases the picture grid and the own target
    TiledPictureDrawing(const TiledPictureDrawing&) = delete;
    TiledPictureDrawing& operator=(const TiledPictureDrawing&) = delete;

    // Whether the own target asked for could be made (always true without one).
    bool ready() const;

    // Draws the next tile with frame's camera (its projection made for the picture's aspect
    // ratio), settings, scene and picture.transparentBackground (frame's width and height are
    // not read) and copies it into the picture. The viewport is left as it was. Nothing once
    // finished or without the own target asked for.
    void drawNextTile(const FrameInputs& frame);

    bool finished() const { return tilesDrawn == tiles.size(); }
    size_t drawnTileCount() const { return tilesDrawn; }
    size_t tileCount() const { return tiles.size(); }
    int32_t width() const { return fullWidth; }
    int32_t height() const { return fullHeight; }
    // The picture as sRGB-encoded RGBA, top row first, handed over (complete once finished).
    std::vector<uint8_t> takePicture() { return std::move(pixels); }

private:
    int32_t fullWidth;
    int32_t fullHeight;
    std::vector<PictureTile> tiles;
    size_t tilesDrawn = 0;
    unsigned int pictureGrid = 0;  // the framebuffer of the picture's grid; 0 without
    bool ownTargetAsked = false;
    unsigned int ownFramebuffer = 0, ownColorTexture = 0;
    std::vector<uint8_t> pixels;
};
