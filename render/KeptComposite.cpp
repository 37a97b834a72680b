#include "render/KeptComposite.h"

#include <algorithm>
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

uint64_t visibleIndexCount(const Scene& scene) {
    uint64_t count = 0;
    for (const auto& dataset : scene.datasets()) {
        if (dataset->visible && dataset->geometry.inputLayout != 0)
            count += dataset->geometry.indexCount;
    }
    return count;
}

void createTimingQueries() {
    for (FrameTimingQueries& timing : renderer.keptComposite.timings) {
        if (timing.queries[0] == 0)
            glGenQueries(3, timing.queries);
    }
}

// Takes the measurements of earlier frames whose results have arrived; waits for none.
void readFinishedTimings() {
    KeptCompositeState& kept = renderer.keptComposite;
    for (FrameTimingQueries& timing : kept.timings) {
        if (!timing.pending)
            continue;
        GLuint available = 0;
        glGetQueryObjectuiv(timing.queries[2], GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 0)
            continue;
        GLuint64 nanoseconds[3] = {};
        for (int query = 0; query < 3; ++query)
            glGetQueryObjectui64v(timing.queries[query], GL_QUERY_RESULT, &nanoseconds[query]);
        kept.cost = measuredCost(kept.cost, double(nanoseconds[0] + nanoseconds[2]) / 1e6,
                                 double(nanoseconds[1]) / 1e6, timing.indices);
        timing.pending = false;
    }
}

// The passes of part, each group inside a timer query when a free one is at hand.
void renderTimedPasses(const FrameInputs& part, uint64_t indices) {
    KeptCompositeState& kept = renderer.keptComposite;
    FrameTimingQueries& timing = kept.timings[kept.nextTiming];
    const bool timed = !timing.pending && timing.queries[0] != 0;
    const auto begin = [&](int query) {
        if (timed)
            glBeginQuery(GL_TIME_ELAPSED, timing.queries[query]);
    };
    const auto end = [&] {
        if (timed)
            glEndQuery(GL_TIME_ELAPSED);
    };
    begin(0);
    clearFrameTargets(part);
    uploadFrameConstants(part);
    drawBackgroundPass(part);
    end();
    begin(1);
    drawTubePass(part);
    end();
    begin(2);
    drawResolvePass(part);
    end();
    if (timed) {
        timing.indices = indices;
        timing.pending = true;
        kept.nextTiming = (kept.nextTiming + 1) % KeptCompositeState::timingSlots;
    }
}

void showKeptComposite(const FrameInputs& frame) {
    // A window larger than the client area (after a size the k-buffer could not follow) shows the
    // clear colour beyond it, as after the passes.
    clearBackBuffer(frame.settings);
    copyClientArea(renderer.keptComposite.framebuffer, renderer.backBufferFramebuffer, frame.width, frame.height);
}

}  // namespace

void drawScene(const FrameInputs& frame, uint64_t largestStep) {
    const FrameConstants constants =
        fillFrameConstants(frame.camera, frame.settings, frame.width, frame.height, frame.scene.lengths(),
                           PictureLayout{}, sceneUnits(frame.scene.frame()));
    KeptCompositeState& kept = renderer.keptComposite;
    const bool sameInputs = sceneInputsKept(frame, constants);
    if (sameInputs && kept.drawnFraction >= 1.0) {
        showKeptComposite(frame);
        return;
    }
    const bool continues = sameInputs && kept.kBufferClears == renderer.kBufferClears;
    const double from = continues ? kept.drawnFraction : 0.0;
    recordSceneInputs(frame, constants);
    kept.drawnFraction = 1.0;
    // Without a composite there is nothing to refine: every frame draws everything.
    if (!compositeTextureFits(frame.width, frame.height)) {
        renderPasses(frame);
        return;
    }
    createTimingQueries();
    readFinishedTimings();
    uint64_t indices = indicesWithinBudget(kept.cost, frame.settings.frameBudget);
    if (largestStep > 0)
        indices = std::min(indices, largestStep);
    const uint64_t total = visibleIndexCount(frame.scene);
    FrameInputs part = frame;
    part.part = nextPart(from, total, indices);
    renderTimedPasses(part, uint64_t((part.part.to - part.part.from) * double(total)));
    kept.drawnFraction = part.part.to;
    kept.kBufferClears = renderer.kBufferClears;
    copyClientArea(renderer.backBufferFramebuffer, kept.framebuffer, frame.width, frame.height);
}

double drawnSceneFraction() {
    const KeptCompositeState& kept = renderer.keptComposite;
    return kept.colorTexture != 0 ? kept.drawnFraction : 1.0;
}

void releaseKeptComposite() {
    KeptCompositeState& kept = renderer.keptComposite;
    glDeleteFramebuffers(1, &kept.framebuffer);
    kept.framebuffer = 0;
    glDeleteTextures(1, &kept.colorTexture);
    kept.colorTexture = 0;
    kept.width = 0;
    kept.height = 0;
    kept.drawnFraction = 1.0;
    for (FrameTimingQueries& timing : kept.timings) {
        glDeleteQueries(3, timing.queries);
        timing = FrameTimingQueries{};
    }
}
