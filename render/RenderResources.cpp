// Size-dependent resources, pipeline states and constant buffers.

#include <limits>

#include <epoxy/gl.h>

#include "platform/ClientArea.h"
#include "render/FrameConstants.h"
#include "render/GlCheck.h"
#include "render/KeptComposite.h"
#include "render/RenderSettings.h"
#include "render/Renderer.h"
#include "render/RendererState.h"

bool resourcesReady = false;
int64_t kBufferByteLimit = std::numeric_limits<int64_t>::max();

namespace {

// An empty client area (a minimised window) gets no k-buffer and no depth texture: the frame
// passes skip what needs them until the next creation at a valid size.
bool clientAreaIsEmpty() { return clientWidth <= 0 || clientHeight <= 0; }

GLsizeiptr kBufferBytesFor(int32_t width, int32_t height) {
    return GLsizeiptr(width) * height * maxLayerCount * kBufferEntryBytes;
}

// The two objects sized for one client size; 0 where an object does not exist.
struct SizedTargets {
    GLuint kBuffer = 0;
    GLsizeiptr kBufferSize = 0;
    GLuint depthTexture = 0;
};

// Over byteLimit, the request fails as a device out of memory does, without reaching the GL.
Result createKBuffer(GLsizeiptr bytes, SizedTargets& targets, int64_t byteLimit = kBufferByteLimit) {
    if (bytes > byteLimit)
        return Result{"Failed to create buffer\nGL error 0x0505\n"};
    glCreateBuffers(1, &targets.kBuffer);
    glNamedBufferStorage(targets.kBuffer, bytes, nullptr, 0);
    labelGlObject(GL_BUFFER, targets.kBuffer, "kBuffer");
    Result result = checkGl("Failed to create buffer\n");
    if (!result.ok())
        releaseGlBuffer(targets.kBuffer);
    targets.kBufferSize = result.ok() ? bytes : 0;
    return result;
}

Result createDepthTexture(int32_t width, int32_t height, SizedTargets& targets) {
    glCreateTextures(GL_TEXTURE_2D, 1, &targets.depthTexture);
    glTextureStorage2D(targets.depthTexture, 1, GL_DEPTH24_STENCIL8, width, height);
    labelGlObject(GL_TEXTURE, targets.depthTexture, "depthTexture");
    return checkGl("Failed to create depth/stencil texture\n");
}

void adoptSizedTargets(const SizedTargets& targets) {
    renderer.kBuffer = targets.kBuffer;
    renderer.kBufferSize = targets.kBufferSize;
    renderer.depthTexture = targets.depthTexture;
}

// Sizes the k-buffer and the depth texture exactly; what was created up to a failure stays with
// the renderer for releaseRenderResources.
Result createSizedTargets() {
    if (clientAreaIsEmpty())
        return Result{};
    SizedTargets targets;
    Result result = createKBuffer(kBufferBytesFor(clientWidth, clientHeight), targets);
    if (result.ok())
        result = createDepthTexture(clientWidth, clientHeight, targets);
    adoptSizedTargets(targets);
    return result;
}

// A quarter more room than width x height needs, so that a window dragged larger step by step
// does not re-create the k-buffer at every step, or exactly the room needed when the GL refuses
// the headroom.
Result createKBufferWithHeadroom(int32_t width, int32_t height, SizedTargets& targets,
                                 int64_t byteLimit = kBufferByteLimit) {
    const GLsizeiptr needed = kBufferBytesFor(width, height);
    Result result = createKBuffer(needed + needed / 4, targets, byteLimit);
    return result.ok() ? result : createKBuffer(needed, targets, byteLimit);
}

// The current k-buffer when it holds width x height; otherwise a new one.
Result fitKBuffer(int32_t width, int32_t height, SizedTargets& targets) {
    if (kBufferHolds(width, height)) {
        targets.kBuffer = renderer.kBuffer;
        targets.kBufferSize = renderer.kBufferSize;
        return Result{};
    }
    return createKBufferWithHeadroom(width, height, targets);
}

SizedTargets currentSizedTargets() {
    return SizedTargets{renderer.kBuffer, renderer.kBufferSize, renderer.depthTexture};
}

// Releases the objects of targets except sharedKBuffer, which another set of targets uses too.
void releaseSizedTargets(SizedTargets targets, GLuint sharedKBuffer) {
    glDeleteTextures(1, &targets.depthTexture);
    if (targets.kBuffer != sharedKBuffer)
        releaseGlBuffer(targets.kBuffer);
}

void createPipelineStates() {
    renderer.resolveDepthState = DepthStencilState{GL_TRUE, GL_LESS};
    renderer.tubeDepthState = DepthStencilState{GL_TRUE, GL_LESS};
    renderer.alphaBlendState = BlendState{true,   GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,
                                          GL_ONE, GL_ZERO,      GL_FUNC_ADD};
    renderer.rasterizerState = RasterizerState{GL_FILL, false, GL_CW, false, false};
    bindRasterizerState(renderer.rasterizerState);
}

Result createConstantBuffer(GLuint& buffer, GLsizeiptr size, const char* label, const char* failureMessage) {
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, size, nullptr, GL_MAP_WRITE_BIT);
    labelGlObject(GL_BUFFER, buffer, label);
    return checkGl(failureMessage);
}

Result createConstantBuffers() {
    Result result = createConstantBuffer(renderer.frameConstantBuffer, sizeof(FrameConstants), "frameConstantBuffer",
                                         "Failed to create composition constant buffer\n");
    if (!result.ok())
        return result;
    result = createConstantBuffer(renderer.computeConstantBuffer, sizeof(ComputeConstants), "computeConstantBuffer",
                                  "Failed to create compute constant buffer\n");
    if (!result.ok())
        return result;
    renderer.colorMapInBuffer = ColorMap::Gradient;
    return createConstantBuffer(renderer.colorMapConstantBuffer, sizeof(ColorMapConstants), "colorMapConstantBuffer",
                                "Failed to create colour map constant buffer\n");
}

void setViewportAndScissor(int32_t clientAreaWidth, int32_t clientAreaHeight) {
    GLsizei width = clientAreaWidth > 0 ? clientAreaWidth : 0;
    GLsizei height = clientAreaHeight > 0 ? clientAreaHeight : 0;
    glViewport(0, 0, width, height);
    glDepthRangef(0.0f, 1.0f);
    glScissor(0, 0, width, height);
}

}  // namespace

void bindDepthStencilState(const DepthStencilState& state) {
    glDepthMask(state.depthWrite);
    glDepthFunc(state.depthCompare);
    // No pass binds a depth target, so, as on a device without a depth view, nothing is tested;
    // the window's own depth buffer (if it has one) must not stand in for the missing target.
    glDisable(GL_DEPTH_TEST);
}

void bindBlendState(const BlendState& state) {
    if (!state.blendEnabled) {
        glDisablei(GL_BLEND, 0);
        return;
    }
    glEnablei(GL_BLEND, 0);
    glBlendFuncSeparatei(0, state.sourceColor, state.destinationColor, state.sourceAlpha,
                         state.destinationAlpha);
    glBlendEquationSeparatei(0, state.colorOperation, state.alphaOperation);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void bindRasterizerState(const RasterizerState& state) {
    glPolygonMode(GL_FRONT_AND_BACK, state.fillMode);
    if (state.cullEnabled)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glFrontFace(state.frontFace);
    if (state.depthClipEnabled)
        glDisable(GL_DEPTH_CLAMP);
    else
        glEnable(GL_DEPTH_CLAMP);
    if (state.scissorEnabled)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

Result createRenderResources() {
    Result result = createSizedTargets();
    if (!result.ok())
        return result;
    createPipelineStates();
    result = createConstantBuffers();
    if (!result.ok())
        return result;
    setViewportAndScissor(clientWidth, clientHeight);
    resourcesReady = true;
    return result;
}

bool kBufferHolds(int32_t width, int32_t height) {
    return renderer.kBuffer != 0 && renderer.kBufferSize >= kBufferBytesFor(width, height);
}

Result createSpareKBuffer(int32_t width, int32_t height, int64_t byteLimit, SpareKBuffer& spare) {
    SizedTargets targets;
    Result result = createKBufferWithHeadroom(width, height, targets, byteLimit);
    // The main context may use the buffer only once this context has completed it.
    glFinish();
    spare = SpareKBuffer{targets.kBuffer, targets.kBufferSize};
    return result;
}

void adoptSpareKBuffer(SpareKBuffer& spare) {
    releaseGlBuffer(renderer.kBuffer);
    renderer.kBuffer = spare.buffer;
    renderer.kBufferSize = spare.size;
    spare = SpareKBuffer{};
}

void releaseSpareKBuffer(SpareKBuffer& spare) {
    releaseGlBuffer(spare.buffer);
    spare = SpareKBuffer{};
}

Result resizeRenderResources(int32_t width, int32_t height) {
    SizedTargets resized;
    Result result = fitKBuffer(width, height, resized);
    if (result.ok())
        result = createDepthTexture(width, height, resized);
    if (!result.ok()) {
        // The current size's objects stay in use.
        releaseSizedTargets(resized, renderer.kBuffer);
        return result;
    }
    releaseSizedTargets(currentSizedTargets(), resized.kBuffer);
    adoptSizedTargets(resized);
    setViewportAndScissor(width, height);
    return result;
}

void releaseRenderResources() {
    renderer.rasterizerState = RasterizerState{};
    releaseGlBuffer(renderer.frameConstantBuffer);
    releaseGlBuffer(renderer.computeConstantBuffer);
    releaseGlBuffer(renderer.colorMapConstantBuffer);
    renderer.resolveDepthState = DepthStencilState{};
    renderer.tubeDepthState = DepthStencilState{};
    releaseSizedTargets(currentSizedTargets(), 0);
    adoptSizedTargets(SizedTargets{});
    renderer.alphaBlendState = BlendState{};
    releaseKeptComposite();
}
