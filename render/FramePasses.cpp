#include "render/FramePasses.h"

#include <cstring>

#include <epoxy/gl.h>

#include "app/ClientArea.h"
#include "app/CurrentDataset.h"
#include "camera/FlyCamera.h"
#include "render/FrameConstants.h"
#include "render/LineGeometryUpload.h"
#include "render/RenderSettings.h"
#include "render/RendererObjects.h"

namespace {

// The vertex buffer the tube pass binds; it takes over a new upload at the start of the next
// frame, since uploads happen inside the user-interface step after this frame's passes.
GLuint drawVertexBuffer = 0;

constexpr GLuint clearGroupSize = 8;
// Depth 1.0 in the upper 24 bits, stencil 0 in the lower 8.
constexpr GLuint clearedDepthStencil = 0xFFFFFF00u;

// A failed map is skipped: the pass then reads last frame's constants.
void writeConstantBuffer(GLuint buffer, const void* block, GLsizeiptr bytes) {
    void* mapped = glMapNamedBufferRange(buffer, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(mapped, block, static_cast<size_t>(bytes));
    glUnmapNamedBuffer(buffer);
}

void setGraphicsStages(GLuint vertexProgram, GLuint geometryProgram, GLuint pixelProgram) {
    glUseProgramStages(programPipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
    glUseProgramStages(programPipeline, GL_GEOMETRY_SHADER_BIT, geometryProgram);
    glUseProgramStages(programPipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
}

// At least one group per axis, so that a window narrower or lower than a group is cleared too;
// the clear program covers the columns and rows beyond the last whole group.
GLuint clearGroups(int32_t pixels) {
    GLuint groups = static_cast<GLuint>(pixels) / clearGroupSize;
    return groups > 0 ? groups : 1;
}

void clearKBuffer() {
    if (kBuffer == 0)
        return;
    ComputeConstants constants = fillComputeConstants(clientWidth, clientHeight, renderSettings.layerCount);
    glUseProgramStages(programPipeline, GL_COMPUTE_SHADER_BIT, clearComputeShader);
    writeConstantBuffer(computeConstantBuffer, &constants, sizeof(constants));
    // Last frame's resolve must have read the layers before they are overwritten.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kBufferClearBinding, kBuffer, 0, kBufferSize);
    glBindBufferBase(GL_UNIFORM_BUFFER, constantBlockBinding, computeConstantBuffer);
    glDispatchCompute(clearGroups(clientWidth), clearGroups(clientHeight), 1);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kBufferClearBinding, 0);
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
}

bool tubeGeometryReady() {
    return drawVertexBuffer != 0 && indexBuffer != 0 && inputLayout != 0 && indexCount > 0;
}

}  // namespace

void clearFrameTargets() {
    // The user-interface backend binds its own program and vertex array between frames.
    glUseProgram(0);
    glBindProgramPipeline(programPipeline);
    const RenderSettings& settings = renderSettings;
    const GLfloat clearColor[4] = {settings.backgroundColor[0], settings.backgroundColor[1],
                                   settings.backgroundColor[2], settings.backgroundGradient};
    glClearNamedFramebufferfv(backBufferFramebuffer, GL_COLOR, 0, clearColor);
    if (depthTexture != 0)
        glClearTexImage(depthTexture, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &clearedDepthStencil);
    clearKBuffer();
}

void uploadFrameConstants() {
    FrameConstants constants =
        fillFrameConstants(flyCamera, renderSettings, clientWidth, clientHeight, currentDataset);
    writeConstantBuffer(frameConstantBuffer, &constants, sizeof(constants));
    if (vertexBufferChanged) {
        drawVertexBuffer = vertexBuffer;
        vertexBufferChanged = false;
    }
}

void drawBackgroundPass() {
    bindBlendState(BlendState{});
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBufferFramebuffer);
    setGraphicsStages(backgroundVertexShader, 0, backgroundPixelShader);
    glBindVertexArray(emptyVertexArray);
    glBindBufferBase(GL_UNIFORM_BUFFER, constantBlockBinding, frameConstantBuffer);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void drawTubePass() {
    bindBlendState(alphaBlendState);
    if (!dataLoaded || !renderSettings.mainPassEnabled || kBuffer == 0 || !tubeGeometryReady())
        return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBufferFramebuffer);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kBufferInsertBinding, kBuffer, 0, kBufferSize);
    bindDepthStencilState(tubeDepthState);
    setGraphicsStages(tubeVertexShader, tubeGeometryShader, tubePixelShader);
    glVertexArrayVertexBuffer(inputLayout, 0, drawVertexBuffer, vertexOffset, static_cast<GLsizei>(vertexStride));
    glVertexArrayElementBuffer(inputLayout, indexBuffer);
    glBindVertexArray(inputLayout);
    glBindBufferBase(GL_UNIFORM_BUFFER, constantBlockBinding, frameConstantBuffer);
    glDrawElements(lineTopology, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
    glUseProgramStages(programPipeline, GL_GEOMETRY_SHADER_BIT, 0);
}

void drawResolvePass() {
    if (!dataLoaded || !renderSettings.resolveEnabled || kBuffer == 0)
        return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBufferFramebuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kBufferInsertBinding, 0);
    // The tube pass's insertions must be complete before the layers are read.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    bindDepthStencilState(resolveDepthState);
    setGraphicsStages(resolveVertexShader, 0, resolvePixelShader);
    glBindVertexArray(emptyVertexArray);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kBufferResolveBinding, kBuffer, 0, kBufferSize);
    glBindBufferBase(GL_UNIFORM_BUFFER, constantBlockBinding, frameConstantBuffer);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kBufferResolveBinding, 0);
}

void renderPasses() {
    clearFrameTargets();
    uploadFrameConstants();
    drawBackgroundPass();
    drawTubePass();
    drawResolvePass();
}
