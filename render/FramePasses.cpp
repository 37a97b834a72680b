/*
 * Draws a frame with OpenGL by way of a k-buffer in shader storage. renderPasses clears the
 * targets, uploads the constants, draws the background, lets the tube pass insert its fragments
 * into the k-buffer and then resolves the layers into the back buffer. The k-buffer is cleared
 * only for a part that starts at 0, so the parts that follow add to the layers already there. GL
 * objects come from the shared renderer state and the inputs from FrameInputs. Memory barriers
 * between clear, insertion and resolve keep the storage accesses in order.
 */
#include "render/FramePasses.h"

#include <cstring>

#include <epoxy/gl.h>

#include "render/FrameConstants.h"
#include "render/RendererState.h"

namespace {

// Must equal the local size declared in the clear program, since glDispatchCompute counts groups
// and not pixels.
constexpr GLuint clearGroupSize = 8;
// Depth 1.0 in the upper 24 bits, stencil 0 in the lower 8.
constexpr GLuint clearedDepthStencil = 0xFFFFFF00u;

// A failed map is skipped: the pass then reads last frame's constants.
void writeConstantBuffer(GLuint buffer, const void* block, GLsizeiptr bytes) {
    // Invalidating lets the driver hand out fresh memory instead of waiting for draws that still
    // read the old block. The old contents are lost, so callers always write a complete block.
    void* mapped = glMapNamedBufferRange(buffer, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(mapped, block, static_cast<size_t>(bytes));
    glUnmapNamedBuffer(buffer);
}

// A program of 0 empties its stage. The pipeline keeps its stages between passes, so the passes
// without a geometry program have to pass 0 explicitly.
void setGraphicsStages(GLuint vertexProgram, GLuint geometryProgram, GLuint pixelProgram) {
    glUseProgramStages(renderer.programPipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
    glUseProgramStages(renderer.programPipeline, GL_GEOMETRY_SHADER_BIT, geometryProgram);
    glUseProgramStages(renderer.programPipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
}

// At least one group per axis, so that a window narrower or lower than a group is cleared too;
// the clear program covers the columns and rows beyond the last whole group.
GLuint clearGroups(int32_t pixels) {
    // 1920 pixels make 240 groups; 1083 make 135, with 3 left over; 5 make 0, which is raised to
    // 1.
    GLuint groups = static_cast<GLuint>(pixels) / clearGroupSize;
    return groups > 0 ? groups : 1;
}

void clearKBuffer(const FrameInputs& frame) {
    if (renderer.kBuffer == 0)
        return;
    ComputeConstants constants = fillComputeConstants(frame.width, frame.height, frame.settings.layerCount);
    glUseProgramStages(renderer.programPipeline, GL_COMPUTE_SHADER_BIT, renderer.clearComputeShader);
    writeConstantBuffer(renderer.computeConstantBuffer, &constants, sizeof(constants));
    // Last frame's resolve must have read the layers before they are overwritten.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kBufferClearBinding, renderer.kBuffer, 0, renderer.kBufferSize);
    // This is the same binding point that the frame block uses, so each graphics pass binds
    // frameConstantBuffer again before it draws.
    glBindBufferBase(GL_UNIFORM_BUFFER, constantBlockBinding, renderer.computeConstantBuffer);
    glDispatchCompute(clearGroups(frame.width), clearGroups(frame.height), 1);
    ++renderer.kBufferClears;
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kBufferClearBinding, 0);
    // Makes the cleared values visible to the tube pass, whose shaders read and write the same
    // storage.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
}

bool tubeGeometryReady(const LineGeometryState& geometry) {
    return geometry.inputLayout != 0 && geometry.indexCount > 0;
}

void drawDataset(const SceneDataset& dataset, DrawnPart part) {
    if (!dataset.visible || !tubeGeometryReady(dataset.geometry))
        return;
    const DatasetConstants constants =
        fillDatasetConstants(dataset.placement, dataset.useStaticColor ? dataset.staticColor : nullptr);
    // Each dataset has a buffer of its own, and GL orders this update after earlier draws that
    // read it.
    glNamedBufferSubData(dataset.constantBuffer, 0, sizeof constants, &constants);
    glBindBufferBase(GL_UNIFORM_BUFFER, datasetBlockBinding, dataset.constantBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, polylineRecordsBinding, dataset.geometry.polylineBuffer);
    glBindVertexArray(dataset.geometry.inputLayout);
    // For 1000 indices and the part from 0.25 to 0.5 this is 253 indices from 250 on: 250
    // primitive starts and the three indices that complete the last one. A part too small to reach
    // a new start gives a count of 0 and no draw.
    const IndexRange range = partIndexRange(dataset.geometry.indexCount, part);
    if (range.count == 0)
        return;
    // The last argument is a byte offset into the index buffer of the bound vertex array, not an
    // address: first index 250 becomes 1000.
    glDrawElements(lineTopology, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(uintptr_t(range.first) * sizeof(uint32_t)));
}

// A tile in the picture's grid is rasterised where it lies in the whole picture: the viewport is
// the picture's and the scissor keeps the tile's pixels (rows counted from the bottom here).
void bindTubeTarget(const FrameInputs& frame) {
    const PictureLayout& picture = frame.picture;
    // unbindTubeTarget repeats this test, so the viewport and scissor are restored exactly when
    // they were changed here; keep the two in step.
    if (!picture.tubesInPictureGrid || renderer.pictureGridFramebuffer == 0) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer.backBufferFramebuffer);
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer.pictureGridFramebuffer);
    glViewport(0, 0, picture.width, picture.height);
    // The layout counts rows from the top, GL from the bottom. In a picture of 1000 rows, a tile
    // of 250 rows with top 250 starts at 1000 - 250 - 250 = 500.
    glScissor(picture.left, picture.height - picture.top - frame.height, frame.width, frame.height);
    glEnable(GL_SCISSOR_TEST);
}

void unbindTubeTarget(const FrameInputs& frame) {
    if (!frame.picture.tubesInPictureGrid || renderer.pictureGridFramebuffer == 0)
        return;
    // The resolve pass covers the frame's own pixels, so the picture-sized viewport must not
    // outlive the tube pass. The framebuffer is left bound, as the resolve pass binds its own.
    glViewport(0, 0, frame.width, frame.height);
    glScissor(0, 0, frame.width, frame.height);
    bindRasterizerState(renderer.rasterizerState);
}

}  // namespace

// The alpha channel carries backgroundGradient, just as backgroundColor.w does in the frame block.
void clearBackBuffer(const RenderSettings& settings) {
    const GLfloat clearColor[4] = {settings.backgroundColor[0], settings.backgroundColor[1],
                                   settings.backgroundColor[2], settings.backgroundGradient};
    glClearNamedFramebufferfv(renderer.backBufferFramebuffer, GL_COLOR, 0, clearColor);
}

void clearFrameTargets(const FrameInputs& frame) {
    // The user-interface backend binds its own program and vertex array between frames.
    glUseProgram(0);
    // A program set with glUseProgram takes precedence over a bound pipeline, so without the reset
    // above the stages chosen by the passes would be ignored.
    glBindProgramPipeline(renderer.programPipeline);
    if (frame.picture.transparentBackground) {
        const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glClearNamedFramebufferfv(renderer.backBufferFramebuffer, GL_COLOR, 0, transparent);
    } else {
        clearBackBuffer(frame.settings);
    }
    if (renderer.depthTexture != 0)
        glClearTexImage(renderer.depthTexture, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &clearedDepthStencil);
    // A part from 0 to 0.3 starts afresh; the next, from 0.3 to 0.6, keeps the layers and adds to
    // them. Colour and depth are cleared for every part.
    if (frame.part.from <= 0.0)
        clearKBuffer(frame);
}

void uploadFrameConstants(const FrameInputs& frame) {
    FrameConstants constants =
        fillFrameConstants(frame.camera, frame.settings, frame.width, frame.height, frame.scene.lengths(), frame.picture,
                           sceneUnits(frame.scene.frame()));
    writeConstantBuffer(renderer.frameConstantBuffer, &constants, sizeof(constants));
    // The table changes only when another map is chosen.
    const ColorMap map = frame.settings.colorMap;
    // Gradient uses no table and leaves the buffer alone, so switching to it and back to the same
    // map uploads nothing.
    if (map != ColorMap::Gradient && map != renderer.colorMapInBuffer) {
        const ColorMapConstants table = fillColorMapConstants(map);
        writeConstantBuffer(renderer.colorMapConstantBuffer, &table, sizeof(table));
        renderer.colorMapInBuffer = map;
    }
}

void drawBackgroundPass(const FrameInputs& frame) {
    if (frame.picture.transparentBackground)
        return;
    bindBlendState(BlendState{});
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer.backBufferFramebuffer);
    setGraphicsStages(renderer.backgroundVertexShader, 0, renderer.backgroundPixelShader);
    // The six vertices have no attributes, but a core profile still needs a vertex array bound to
    // draw.
    glBindVertexArray(renderer.emptyVertexArray);
    glBindBufferBase(GL_UNIFORM_BUFFER, constantBlockBinding, renderer.frameConstantBuffer);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void drawTubePass(const FrameInputs& frame) {
    // Comes before the early return because the resolve pass over a background sets no blend state
    // and relies on this one, even when no tubes are drawn.
    bindBlendState(renderer.alphaBlendState);
    if (frame.scene.empty() || !frame.settings.mainPassEnabled || renderer.kBuffer == 0)
        return;
    bindTubeTarget(frame);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kBufferInsertBinding, renderer.kBuffer, 0, renderer.kBufferSize);
    bindDepthStencilState(renderer.tubeDepthState);
    setGraphicsStages(renderer.tubeVertexShader, renderer.tubeGeometryShader, renderer.tubePixelShader);
    glBindBufferBase(GL_UNIFORM_BUFFER, constantBlockBinding, renderer.frameConstantBuffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, colorMapBlockBinding, renderer.colorMapConstantBuffer);
    // Every dataset gets the same share of its order, so a partial frame samples the whole scene
    // evenly.
    for (const auto& dataset : frame.scene.datasets())
        drawDataset(*dataset, frame.part);
    glBindBufferBase(GL_UNIFORM_BUFFER, datasetBlockBinding, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, colorMapBlockBinding, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, polylineRecordsBinding, 0);
    glUseProgramStages(renderer.programPipeline, GL_GEOMETRY_SHADER_BIT, 0);
    unbindTubeTarget(frame);
}

// Runs for each part and not just the last, so every frame shows all the layers gathered so far.
void drawResolvePass(const FrameInputs& frame) {
    if (frame.scene.empty() || !frame.settings.resolveEnabled || renderer.kBuffer == 0)
        return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer.backBufferFramebuffer);
    // The storage moves from the insert binding to the resolve binding, so that the k-buffer is
    // attached in one role at a time.
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kBufferInsertBinding, 0);
    // The tube pass's insertions must be complete before the layers are read.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    bindDepthStencilState(renderer.resolveDepthState);
    // The coverage goes into the picture as it is, not blended with what the tube pass left.
    if (frame.picture.transparentBackground)
        bindBlendState(BlendState{});
    setGraphicsStages(renderer.resolveVertexShader, 0, renderer.resolvePixelShader);
    glBindVertexArray(renderer.emptyVertexArray);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kBufferResolveBinding, renderer.kBuffer, 0, renderer.kBufferSize);
    glBindBufferBase(GL_UNIFORM_BUFFER, constantBlockBinding, renderer.frameConstantBuffer);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kBufferResolveBinding, 0);
}

// The order is fixed: the passes read the uploaded constants, and the resolve draws over the
// background and reads what the tube pass inserted.
void renderPasses(const FrameInputs& frame) {
    clearFrameTargets(frame);
    uploadFrameConstants(frame);
    drawBackgroundPass(frame);
    drawTubePass(frame);
    drawResolvePass(frame);
}
