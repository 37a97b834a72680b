#pragma once
// Pictures larger than one render target are drawn tile by tile: each tile is a picture of its
// own whose projection is the part of the whole picture's projection that the tile covers (an
// off-centre sub-frustum), so that its pixels are those of the whole picture.

#include <cstdint>
#include <vector>

#include "camera/FlyCamera.h"

// A rectangle of a picture in pixels, from the picture's top-left corner. A tile at the right or
// bottom edge may reach beyond the picture; only its part inside the picture is kept.
struct PictureTile {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Narrows projectionTransposed (FlyCamera's layout: stored row i is the i-th clip coordinate's
// coefficients) so that a tile.width x tile.height picture drawn with it shows exactly the tile's
// part of the pictureWidth x pictureHeight picture the original shows. The clip-space w, and with
// it depth and perspective, stays as it was. All sizes at least 1.
void narrowProjectionToTile(Float4 (&projectionTransposed)[4], const PictureTile& tile, int32_t pictureWidth,
                            int32_t pictureHeight);

// Covers a pictureWidth x pictureHeight picture with tiles of tileWidth x tileHeight, row by row
// from the top-left; the last column and row reach beyond the picture when the sizes do not
// divide. All sizes at least 1.
std::vector<PictureTile> splitIntoTiles(int32_t pictureWidth, int32_t pictureHeight, int32_t tileWidth,
                                        int32_t tileHeight);

// The largest tile for a pictureWidth x pictureHeight picture within maxWidth x maxHeight and
// maxPixels: the picture itself when it fits, else halves of it (the longer side first) until
// the tile fits. All at least 1; a tile is never smaller than 1 x 1.
PictureTile largestTile(int32_t pictureWidth, int32_t pictureHeight, int32_t maxWidth, int32_t maxHeight,
                        int64_t maxPixels);
