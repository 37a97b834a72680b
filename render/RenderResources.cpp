// Size-dependent resources, pipeline states and constant buffers.

#include <cstdio>
#include <cstdlib>

#include <epoxy/gl.h>

#include "app/ClientArea.h"
#include "render/FrameConstants.h"
#include "render/GlCheck.h"
#include "render/Renderer.h"
#include "render/RendererObjects.h"
#include "ui/FileBrowser.h"

bool resourcesReady = false;

GLuint kBuffer = 0;
GLsizeiptr kBufferSize = 0;
GLuint depthTexture = 0;
DepthStencilState resolveDepthState, tubeDepthState;
BlendState alphaBlendState;
RasterizerState rasterizerState;
GLuint frameConstantBuffer = 0;
GLuint computeConstantBuffer = 0;

namespace {

constexpr GLsizeiptr kBufferLayers = 16;
constexpr GLsizeiptr kBufferEntryBytes = 8;

// An empty client area (a minimised window) gets no k-buffer and no depth texture: the frame
// passes skip what needs them until the next creation at a valid size.
bool clientAreaIsEmpty() { return clientWidth <= 0 || clientHeight <= 0; }

void createKBuffer() {
    kBufferSize = GLsizeiptr(clientWidth) * clientHeight * kBufferLayers * kBufferEntryBytes;
    glCreateBuffers(1, &kBuffer);
    glNamedBufferStorage(kBuffer, kBufferSize, nullptr, 0);
    labelGlObject(GL_BUFFER, kBuffer, "kBuffer");
    checkGl("Failed to create buffer\n");
}

void createDepthTexture() {
    glCreateTextures(GL_TEXTURE_2D, 1, &depthTexture);
    glTextureStorage2D(depthTexture, 1, GL_DEPTH24_STENCIL8, clientWidth, clientHeight);
    labelGlObject(GL_TEXTURE, depthTexture, "depthTexture");
    checkGl("Failed to create depth/stencil texture\n");
}

void createDepthStencilStates() {
    resolveDepthState = DepthStencilState{true, GL_TRUE, GL_LESS};
    tubeDepthState = DepthStencilState{false, GL_TRUE, GL_LESS};
}

void createAlphaBlendState() {
    alphaBlendState = BlendState{true,   GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,
                                 GL_ONE, GL_ZERO,      GL_FUNC_ADD};
}

void createRasterizerState() {
    rasterizerState = RasterizerState{GL_FILL, false, GL_CW, false, false};
    bindRasterizerState(rasterizerState);
}

GLuint createConstantBuffer(GLsizeiptr size, const char* label, const char* failureMessage) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, size, nullptr, GL_MAP_WRITE_BIT);
    labelGlObject(GL_BUFFER, buffer, label);
    checkGl(failureMessage);
    return buffer;
}

void setViewportAndScissor() {
    GLsizei width = clientWidth > 0 ? clientWidth : 0;
    GLsizei height = clientHeight > 0 ? clientHeight : 0;
    glViewport(0, 0, width, height);
    glDepthRangef(0.0f, 1.0f);
    glScissor(0, 0, width, height);
}

void configureFileBrowser() {
    fileBrowser.setTitle("Open Line-Data File");
    fileBrowser.setTypeFilters({".obj"});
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

void createRenderResources() {
    if (!clientAreaIsEmpty()) {
        createKBuffer();
        createDepthTexture();
    }
    createDepthStencilStates();
    createAlphaBlendState();
    createRasterizerState();
    frameConstantBuffer = createConstantBuffer(sizeof(FrameConstants), "frameConstantBuffer",
                                               "Failed to create composition constant buffer\n");
    computeConstantBuffer = createConstantBuffer(sizeof(ComputeConstants), "computeConstantBuffer",
                                                 "Failed to create compute constant buffer\n");
    setViewportAndScissor();
    configureFileBrowser();
    resourcesReady = true;
}

void releaseRenderResources() {
    rasterizerState = RasterizerState{};
    releaseGlBuffer(frameConstantBuffer);
    releaseGlBuffer(computeConstantBuffer);
    resolveDepthState = DepthStencilState{};
    tubeDepthState = DepthStencilState{};
    glDeleteTextures(1, &depthTexture);
    depthTexture = 0;
    releaseGlBuffer(kBuffer);
    kBufferSize = 0;
    alphaBlendState = BlendState{};
}
