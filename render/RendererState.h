#pragma once
// The renderer's GL objects in one state struct, shared by the files of render/ (the shell and
// the tools use Renderer.h, FramePasses.h, LineGeometryUpload.h and OffscreenTarget.h instead).
// A GL name is 0 while its object does not exist. Each group has one creator and one releaser:
//   device           createDeviceAndShaders .. releaseDevice
//   shader programs  createDeviceAndShaders .. releaseShaderPrograms
//   resources        createRenderResources .. releaseRenderResources
//   offscreen target createOffscreenBackBuffer .. releaseOffscreenBackBuffer
//   kept composite   drawScene .. releaseKeptComposite (KeptComposite.h)
// The datasets and their geometry are not here: the scene is the input the frame passes draw
// (Scene.h).

#include <cstdint>

#include <epoxy/gl.h>

#include "render/ColorMaps.h"
#include "render/FrameBudget.h"
#include "render/FrameConstants.h"
#include "render/RenderSettings.h"

// Shader-storage bindings of the k-buffer (registers u0, u1 and t0 of the shader files).
constexpr GLuint kBufferClearBinding = 0;
constexpr GLuint kBufferInsertBinding = 1;
constexpr GLuint kBufferResolveBinding = 2;
// Uniform-block binding of FrameConstants and ComputeConstants (register b0).
constexpr GLuint constantBlockBinding = 0;
// Uniform-block binding of DatasetConstants (register b1).
constexpr GLuint datasetBlockBinding = 1;
// Uniform-block binding of ColorMapConstants (register b2).
constexpr GLuint colorMapBlockBinding = 2;
// Shader-storage binding of a dataset's polyline records (register t1 of the tube pass).
constexpr GLuint polylineRecordsBinding = 3;
// Bytes of one k-buffer entry: the depth and the packed colour, two 32-bit words.
constexpr GLsizeiptr kBufferEntryBytes = 8;

// Pipeline states: plain records, applied when a pass binds them.
struct DepthStencilState {
    GLboolean depthWrite = GL_FALSE;
    GLenum depthCompare = GL_LESS;
};

struct BlendState {
    bool blendEnabled = false;
    GLenum sourceColor = GL_ONE, destinationColor = GL_ZERO, colorOperation = GL_FUNC_ADD;
    GLenum sourceAlpha = GL_ONE, destinationAlpha = GL_ZERO, alphaOperation = GL_FUNC_ADD;
};

struct RasterizerState {
    GLenum fillMode = GL_FILL;
    bool cullEnabled = false;
    GLenum frontFace = GL_CCW;
    bool depthClipEnabled = true;
    bool scissorEnabled = false;
};

// The GL_TIME_ELAPSED queries of one frame's passes: those before the tube pass, the tube pass
// and the resolve (queries cannot nest), and the indices the tube pass drew.
struct FrameTimingQueries {
    GLuint queries[3] = {};
    uint64_t indices = 0;
    bool pending = false;  // issued, result not read yet
};

// The composite of the last frame passes and the scene inputs they drew it from, with how much of
// the drawing order the k-buffer holds, and the timing of recent frames that sizes the next part.
struct KeptCompositeState {
    GLuint framebuffer = 0;
    GLuint colorTexture = 0;  // RGBA8, width x height; 0 while nothing is kept
    int32_t width = 0;
    int32_t height = 0;
    FrameConstants constants{};
    RenderSettings settings;
    uint64_t sceneRevision = 0;
    double drawnFraction = 1.0;   // of every visible dataset's order, in the k-buffer and composite
    uint64_t kBufferClears = 0;   // renderer.kBufferClears after the last step
    // Results are read a frame or two after they were issued, never waited for.
    static constexpr int timingSlots = 3;
    FrameTimingQueries timings[timingSlots];
    int nextTiming = 0;
    FrameCost cost;               // the latest measurement, kept across changes of the scene
};

struct RendererState {
    // Device.
    GLuint backBufferFramebuffer = 0;  // framebuffer the passes draw into: 0 is the window's
    GLuint programPipeline = 0;        // the stages of each pass are set on it before the pass
    GLuint emptyVertexArray = 0;       // bound for the draws that read no vertex buffer

    // Separable shader programs, one per stage of each pass.
    GLuint tubeVertexShader = 0, tubeGeometryShader = 0, tubePixelShader = 0;
    GLuint clearComputeShader = 0;
    GLuint backgroundVertexShader = 0, backgroundPixelShader = 0;
    GLuint resolveVertexShader = 0, resolvePixelShader = 0;

    // Size-dependent resources.
    GLuint kBuffer = 0;          // 0 while the client area is empty
    // Bytes: at least width x height x maxLayerCount x kBufferEntryBytes. Exactly that after
    // createRenderResources; a resize keeps a larger buffer and grows with headroom.
    GLsizeiptr kBufferSize = 0;
    // Counts the clears of the k-buffer: a refinement step may add to it only when no other
    // drawing (a picture's tile, a tool's passes) cleared it since the step before.
    uint64_t kBufferClears = 0;
    // Cleared every frame although no pass binds it as a target: the frame's steps keep it.
    GLuint depthTexture = 0;     // 0 while the client area is empty
    DepthStencilState resolveDepthState, tubeDepthState;
    BlendState alphaBlendState;
    RasterizerState rasterizerState;
    GLuint frameConstantBuffer = 0;    // sizeof(FrameConstants) bytes
    GLuint computeConstantBuffer = 0;  // sizeof(ComputeConstants) bytes
    GLuint colorMapConstantBuffer = 0; // sizeof(ColorMapConstants) bytes
    ColorMap colorMapInBuffer = ColorMap::Gradient;  // Gradient: not written yet

    // A framebuffer without attachments, of a tiled picture's whole size, in whose pixel grid
    // the tube pass of its tiles rasterises (render/TiledPicture.h); 0 outside such a picture.
    GLuint pictureGridFramebuffer = 0;

    // Offscreen target (tools and tests).
    GLuint offscreenFramebuffer = 0;
    GLuint offscreenColorTexture = 0;
    int32_t offscreenTargetWidth = 0;
    int32_t offscreenTargetHeight = 0;

    KeptCompositeState keptComposite;
};

extern RendererState renderer;

void bindDepthStencilState(const DepthStencilState& state);
void bindBlendState(const BlendState& state);
void bindRasterizerState(const RasterizerState& state);
