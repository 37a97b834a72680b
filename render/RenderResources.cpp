// Size-dependent resources, pipeline states and constant buffers.

#include <epoxy/gl.h>

#include "platform/ClientArea.h"
#include "render/FrameConstants.h"
#include "render/GlCheck.h"
#include "render/RenderSettings.h"
#include "render/Renderer.h"
#include "render/RendererState.h"

bool resourcesReady = false;

namespace {

// An empty client area (a minimised window) gets no k-buffer and no depth texture: the frame
// passes skip what needs them until the next creation at a valid size.
bool clientAreaIsEmpty() { return clientWidth <= 0 || clientHeight <= 0; }

Result createKBuffer() {
    renderer.kBufferSize = GLsizeiptr(clientWidth) * clientHeight * maxLayerCount * kBufferEntryBytes;
    glCreateBuffers(1, &renderer.kBuffer);
    glNamedBufferStorage(renderer.kBuffer, renderer.kBufferSize, nullptr, 0);
    labelGlObject(GL_BUFFER, renderer.kBuffer, "kBuffer");
    return checkGl("Failed to create buffer\n");
}

Result createDepthTexture() {
    glCreateTextures(GL_TEXTURE_2D, 1, &renderer.depthTexture);
    glTextureStorage2D(renderer.depthTexture, 1, GL_DEPTH24_STENCIL8, clientWidth, clientHeight);
    labelGlObject(GL_TEXTURE, renderer.depthTexture, "depthTexture");
    return checkGl("Failed to create depth/stencil texture\n");
}

Result createSizedTargets() {
    if (clientAreaIsEmpty())
        return Result{};
    Result result = createKBuffer();
    return result.ok() ? createDepthTexture() : result;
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
    return createConstantBuffer(renderer.computeConstantBuffer, sizeof(ComputeConstants), "computeConstantBuffer",
                                "Failed to create compute constant buffer\n");
}

void setViewportAndScissor() {
    GLsizei width = clientWidth > 0 ? clientWidth : 0;
    GLsizei height = clientHeight > 0 ? clientHeight : 0;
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
    setViewportAndScissor();
    resourcesReady = true;
    return result;
}

void releaseRenderResources() {
    renderer.rasterizerState = RasterizerState{};
    releaseGlBuffer(renderer.frameConstantBuffer);
    releaseGlBuffer(renderer.computeConstantBuffer);
    renderer.resolveDepthState = DepthStencilState{};
    renderer.tubeDepthState = DepthStencilState{};
    glDeleteTextures(1, &renderer.depthTexture);
    renderer.depthTexture = 0;
    releaseGlBuffer(renderer.kBuffer);
    renderer.kBufferSize = 0;
    renderer.alphaBlendState = BlendState{};
}
