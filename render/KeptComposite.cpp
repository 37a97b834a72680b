#include "render/KeptComposite.h"

#include <cstring>
#include <type_traits>

#include <epoxy/gl.h>

#include "render/FrameConstants.h"
#include "render/GlCheck.h"
#include "render/RendererState.h"

namespace {

static_assert(std::is_trivially_copyable_v<RenderSettings> && std::is_trivially_copyable_v<FrameConstants>,
              "the scene inputs are compared byte by byte");

// Byte comparison needs no list of fields that a new setting could miss. Padding bytes can only
// make two equal inputs look different, which costs one redraw, never a stale picture.
template <typename T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool sceneInputsKept(const FrameInputs& frame, const FrameConstants& constants) {
    const KeptCompositeState& kept = renderer.keptComposite;
    return kept.colorTexture != 0 && sameBytes(kept.constants, constants) &&
           sameBytes(kept.settings, frame.settings) && kept.sceneRevision == frame.scene.revision();
}

void recordSceneInputs(const FrameInputs& frame, const FrameConstants& constants) {
    KeptCompositeState& kept = renderer.keptComposite;
    std::memcpy(&kept.constants, &constants, sizeof constants);
    std::memcpy(&kept.settings, &frame.settings, sizeof frame.settings);
    kept.sceneRevision = frame.scene.revision();
}

// A plain RGBA8 texture, so that the copies below move the back buffer's bytes unchanged.
bool createCompositeTexture(int32_t width, int32_t height) {
    KeptCompositeState& kept = renderer.keptComposite;
    if (!createColorTarget(GL_RGBA8, width, height, "keptComposite", kept.colorTexture, kept.framebuffer, "").ok()) {
        releaseKeptComposite();
        return false;
    }
    kept.width = width;
    kept.height = height;
    return true;
}

bool compositeTextureFits(int32_t width, int32_t height) {
    const KeptCompositeState& kept = renderer.keptComposite;
    if (kept.colorTexture != 0 && kept.width == width && kept.height == height)
        return true;
    releaseKeptComposite();
    return createCompositeTexture(width, height);
}

// sRGB writes are switched off for the copy: with them on, the GL may decode and encode the
// bytes again on their way.
void copyClientArea(GLuint from, GLuint to, int32_t width, int32_t height) {
    const GLboolean srgbWrites = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBlitNamedFramebuffer(from, to, 0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (srgbWrites)
        glEnable(GL_FRAMEBUFFER_SRGB);
}

}  // namespace

void drawScene(const FrameInputs& frame) {
    const FrameConstants constants =
        fillFrameConstants(frame.camera, frame.settings, frame.width, frame.height, frame.scene.lengths(),
                           PictureLayout{}, sceneUnits(frame.scene.frame()));
    if (sceneInputsKept(frame, constants)) {
        // A window larger than the client area (after a size the k-buffer could not follow)
        // shows the clear colour beyond it, as after the passes.
        clearBackBuffer(frame.settings);
        copyClientArea(renderer.keptComposite.framebuffer, renderer.backBufferFramebuffer, frame.width, frame.height);
        return;
    }
    renderPasses(frame);
    recordSceneInputs(frame, constants);
    if (compositeTextureFits(frame.width, frame.height))
        copyClientArea(renderer.backBufferFramebuffer, renderer.keptComposite.framebuffer, frame.width, frame.height);
}

void releaseKeptComposite() {
    KeptCompositeState& kept = renderer.keptComposite;
    glDeleteFramebuffers(1, &kept.framebuffer);
    kept.framebuffer = 0;
    glDeleteTextures(1, &kept.colorTexture);
    kept.colorTexture = 0;
    kept.width = 0;
    kept.height = 0;
}
