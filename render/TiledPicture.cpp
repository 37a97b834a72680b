/*
 * Draws a picture in tiles through the ordinary render passes and assembles them in memory. Each
 * step points the global renderer state and the viewport at one tile, runs the passes, copies the
 * pixels into the full picture and resets the state, so that other drawing can happen between
 * tiles. Tubes are rasterised either in a framebuffer grid of the whole picture's size or, without
 * one, through a projection narrowed to the tile; the constructor settles which for the whole
 * picture.
 */
#include "render/TiledPicture.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <epoxy/gl.h>

#include "camera/PictureTiles.h"
#include "render/GlCheck.h"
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
    // A pixel costs maxLayerCount entries: with 8 layers of 8 bytes, say, it takes 64 bytes, and
    // 128 MiB would hold 2097152 pixels. The cast makes the product 64-bit.
    limits.maxPixels = kBufferBytes / (int64_t(maxLayerCount) * kBufferEntryBytes);
    return limits;
}

namespace {

// The part of tilePixels (tile.width x tile.height, top row first) inside the picture goes to its
// place in picture.
void copyTileIntoPicture(const std::vector<uint8_t>& tilePixels, const PictureTile& tile, int32_t pictureWidth,
                         int32_t pictureHeight, std::vector<uint8_t>& picture) {
    // A tile may reach past the right or bottom edge: one 64 wide at left 64 in a picture 100 wide
    // copies min(64, 36) = 36 columns.
    const int32_t columns = std::min(tile.width, pictureWidth - tile.left);
    const int32_t rows = std::min(tile.height, pictureHeight - tile.top);
    for (int32_t row = 0; row < rows; ++row) {
        // Source rows advance by the full tile width even when fewer columns are copied. For that
        // tile at top 0, row 1 is read from byte 256 and written to byte (100 + 64) * 4 = 656.
        const size_t from = size_t(row) * tile.width * 4;
        const size_t to = (size_t(tile.top + row) * pictureWidth + tile.left) * 4;
        std::memcpy(&picture[to], &tilePixels[from], size_t(columns) * 4);
    }
}

// Whether the GL rasterises in a grid of the whole picture's size. (The tube pass's own output
// is lost in that grid, so it serves only while the resolve pass makes the picture.)
bool pictureGridFits(int32_t pictureWidth, int32_t pictureHeight) {
    GLint framebufferWidth = 0, framebufferHeight = 0;
    GLint viewport[2] = {};
    glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &framebufferWidth);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &framebufferHeight);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return pictureWidth <= std::min(framebufferWidth, viewport[0]) &&
           pictureHeight <= std::min(framebufferHeight, viewport[1]);
}

// No textures are attached; the default width and height alone set the raster area. Returns 0 when
// the framebuffer is incomplete, which the drawing class reads as having no grid.
GLuint createPictureGrid(int32_t pictureWidth, int32_t pictureHeight) {
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferParameteri(framebuffer, GL_FRAMEBUFFER_DEFAULT_WIDTH, pictureWidth);
    glNamedFramebufferParameteri(framebuffer, GL_FRAMEBUFFER_DEFAULT_HEIGHT, pictureHeight);
    if (glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    return framebuffer;
}

// The tile's place in the picture; in the picture's grid when there is one.
PictureLayout tileLayout(const PictureLayout& pictureLayout, const PictureTile& tile, int32_t pictureWidth,
                         int32_t pictureHeight, bool inPictureGrid) {
    // The copy keeps the frame's other picture settings, such as the transparent background.
    PictureLayout layout = pictureLayout;
    layout.left = tile.left;
    layout.top = tile.top;
    layout.width = pictureWidth;
    layout.height = pictureHeight;
    layout.tubesInPictureGrid = inPictureGrid;
    return layout;
}

}  // namespace

TiledPictureDrawing::TiledPictureDrawing(int32_t pictureWidth, int32_t pictureHeight, int32_t tileWidth,
                                         int32_t tileHeight, bool resolveEnabled, bool ownTarget)
    : fullWidth(pictureWidth),
      fullHeight(pictureHeight),
      tiles(splitIntoTiles(pictureWidth, pictureHeight, tileWidth, tileHeight)),
      ownTargetAsked(ownTarget),
      pixels(size_t(pictureWidth) * size_t(pictureHeight) * 4) {
    // A single tile already covers the whole picture, so it needs no grid.
    if (tiles.size() > 1 && resolveEnabled && pictureGridFits(pictureWidth, pictureHeight))
        pictureGrid = createPictureGrid(pictureWidth, pictureHeight);
    if (ownTarget && !createColorTarget(GL_SRGB8_ALPHA8, tileWidth, tileHeight, "pictureTile", ownColorTexture,
                                        ownFramebuffer, "")
                          .ok()) {
        // The names are zeroed after the deletes, so ready() turns false and the destructor's own
        // deletes have no effect, because GL ignores the name 0.
        glDeleteFramebuffers(1, &ownFramebuffer);
        glDeleteTextures(1, &ownColorTexture);
        ownFramebuffer = 0;
        ownColorTexture = 0;
    }
}

TiledPictureDrawing::~TiledPictureDrawing() {
    glDeleteFramebuffers(1, &pictureGrid);
    glDeleteFramebuffers(1, &ownFramebuffer);
    glDeleteTextures(1, &ownColorTexture);
}

bool TiledPictureDrawing::ready() const {
    return !ownTargetAsked || ownFramebuffer != 0;
}

void TiledPictureDrawing::drawNextTile(const FrameInputs& frame) {
    if (finished() || !ready())
        return;
    const PictureTile& tile = tiles[tilesDrawn++];
    const bool split = tiles.size() > 1;
    const PictureLayout layout = tileLayout(frame.picture, tile, fullWidth, fullHeight, pictureGrid != 0);
    // Without the grid, each tile is drawn through its part of the projection; a single tile
    // keeps the camera's own, so the untiled picture is unchanged.
    FlyCamera tileCamera = frame.camera;
    if (split && pictureGrid == 0)
        narrowProjectionToTile(tileCamera.projectionTransposed, tile, fullWidth, fullHeight);
    // The viewport and the back buffer are shared with the caller's own drawing, so both are saved
    // here and restored below. The read-back must come before the restore, while renderer still
    // names the tile's target.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLuint backBuffer = renderer.backBufferFramebuffer;
    if (ownFramebuffer != 0)
        renderer.backBufferFramebuffer = ownFramebuffer;
    renderer.pictureGridFramebuffer = pictureGrid;
    glViewport(0, 0, tile.width, tile.height);
    renderPasses(FrameInputs{tileCamera, frame.settings, tile.width, tile.height, frame.scene, layout});
    copyTileIntoPicture(readBackBuffer(tile.width, tile.height), tile, fullWidth, fullHeight, pixels);
    renderer.pictureGridFramebuffer = 0;
    renderer.backBufferFramebuffer = backBuffer;
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

std::vector<uint8_t> renderTiledPicture(const FrameInputs& tileFrame, int32_t pictureWidth, int32_t pictureHeight) {
    TiledPictureDrawing drawing(pictureWidth, pictureHeight, tileFrame.width, tileFrame.height,
                                tileFrame.settings.resolveEnabled);
    // The loop ends because no own target is asked for, so ready() holds and each call advances
    // one tile. A caller that asks for one must test ready() first: without the target,
    // drawNextTile returns without advancing and finished() stays false.
    while (!drawing.finished())
        drawing.drawNextTile(tileFrame);
    return drawing.takePicture();
}
