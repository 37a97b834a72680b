#include "camera/PictureTiles.h"

namespace {

Float4 combined(const Float4& row, float rowFactor, const Float4& wRow, float wFactor) {
    return {row.x * rowFactor + wRow.x * wFactor, row.y * rowFactor + wRow.y * wFactor,
            row.z * rowFactor + wRow.z * wFactor, row.w * rowFactor + wRow.w * wFactor};
}

}  // namespace

void narrowProjectionToTile(Float4 (&projectionTransposed)[4], const PictureTile& tile, int32_t pictureWidth,
                            int32_t pictureHeight) {
    // The picture's normalised x runs from -1 at its left edge to +1 at its right edge, its y from
    // +1 at the top row to -1 at the bottom. A tile's normalised coordinate is an affine function
    // of the picture's, x' = scale * x + offset, which in clip space (x = X / W) is
    // X' = scale * X + offset * W: a combination of the x (or y) row and the w row.
    const double width = pictureWidth, height = pictureHeight;
    const double scaleX = width / tile.width;
    const double offsetX = (width - tile.width - 2.0 * tile.left) / tile.width;
    const double scaleY = height / tile.height;
    const double offsetY = (tile.height - height + 2.0 * tile.top) / tile.height;
    const Float4 wRow = projectionTransposed[3];
    projectionTransposed[0] =
        combined(projectionTransposed[0], static_cast<float>(scaleX), wRow, static_cast<float>(offsetX));
    projectionTransposed[1] =
        combined(projectionTransposed[1], static_cast<float>(scaleY), wRow, static_cast<float>(offsetY));
}

std::vector<PictureTile> splitIntoTiles(int32_t pictureWidth, int32_t pictureHeight, int32_t tileWidth,
                                        int32_t tileHeight) {
    std::vector<PictureTile> tiles;
    for (int32_t top = 0; top < pictureHeight; top += tileHeight) {
        for (int32_t left = 0; left < pictureWidth; left += tileWidth)
            tiles.push_back(PictureTile{left, top, tileWidth, tileHeight});
    }
    return tiles;
}

PictureTile largestTile(int32_t pictureWidth, int32_t pictureHeight, int32_t maxWidth, int32_t maxHeight,
                        int64_t maxPixels) {
    PictureTile tile{0, 0, pictureWidth, pictureHeight};
    const auto halved = [](int32_t side) { return side > 1 ? (side + 1) / 2 : 1; };
    while (tile.width > maxWidth)
        tile.width = halved(tile.width);
    while (tile.height > maxHeight)
        tile.height = halved(tile.height);
    while (int64_t(tile.width) * tile.height > maxPixels && (tile.width > 1 || tile.height > 1)) {
        if (tile.width >= tile.height)
            tile.width = halved(tile.width);
        else
            tile.height = halved(tile.height);
    }
    return tile;
}
