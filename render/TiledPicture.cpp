#include "render/TiledPicture.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <epoxy/gl.h>

#include "camera/PictureTiles.h"
#include "render/PictureFile.h"
#include "render/RenderSettings.h"
#include "render/Renderer.h"
#include "render/RendererState.h"

PictureLimits queryPictureLimits() {
    GLint textureSize = 0, framebufferWidth = 0, framebufferHeight = 0;
    GLint viewport[2] = {};
    GLint64 storageBlock = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &framebufferWidth);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &framebufferHeight);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &storageBlock);
    const int64_t kBufferBytes = std::min<int64_t>(storageBlock, kBufferByteLimit);
    PictureLimits limits;
    limits.maxWidth = std::min({textureSize, framebufferWidth, viewport[0]});
    limits.maxHeight = std::min({textureSize, framebufferHeight, viewport[1]});
    limits.maxPixels = kBufferBytes / (int64_t(maxLayerCount) * kBufferEntryBytes);
    return limits;
}

namespace {

// The part of tilePixels (tile.width x tile.height, top row first) inside the picture goes to its
// place in picture.
void copyTileIntoPicture(const std::vector<uint8_t>& tilePixels, const PictureTile& tile, int32_t pictureWidth,
                         int32_t pictureHeight, std::vector<uint8_t>& picture) {
    const int32_t columns = std::min(tile.width, pictureWidth - tile.left);
    const int32_t rows = std::min(tile.height, pictureHeight - tile.top);
    for (int32_t row = 0; row < rows; ++row) {
        const size_t from = size_t(row) * tile.width * 4;
        const size_t to = (size_t(tile.top + row) * pictureWidth + tile.left) * 4;
        std::memcpy(&picture[to], &tilePixels[from], size_t(columns) * 4);
    }
}

}  // namespace

std::vector<uint8_t> renderTiledPicture(const FrameInputs& tileFrame, int32_t pictureWidth, int32_t pictureHeight) {
    std::vector<uint8_t> picture(size_t(pictureWidth) * size_t(pictureHeight) * 4);
    for (const PictureTile& tile : splitIntoTiles(pictureWidth, pictureHeight, tileFrame.width, tileFrame.height)) {
        FlyCamera tileCamera = tileFrame.camera;
        // A single tile keeps the camera's own projection, so the untiled picture is unchanged.
        if (tile.width != pictureWidth || tile.height != pictureHeight)
            narrowProjectionToTile(tileCamera.projectionTransposed, tile, pictureWidth, pictureHeight);
        PictureLayout layout = tileFrame.picture;
        layout.top = tile.top;
        layout.height = pictureHeight;
        renderPasses(FrameInputs{tileCamera, tileFrame.settings, tile.width, tile.height, tileFrame.scene, layout});
        copyTileIntoPicture(readBackBuffer(tile.width, tile.height), tile, pictureWidth, pictureHeight, picture);
    }
    return picture;
}
