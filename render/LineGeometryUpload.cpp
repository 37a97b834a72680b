#include "render/LineGeometryUpload.h"

#include <algorithm>
#include <vector>

#include "data/LineGeometry.h"
#include "render/GlCheck.h"

namespace {

constexpr uint32_t stripCut = 0xFFFFFFFF;

// Direct3D reads zeros for such entries; here they would read past the buffer.
void cutOutOfRangeIndices(std::vector<uint32_t>& indices, size_t vertexCount) {
    for (uint32_t& index : indices) {
        if (index >= vertexCount)
            index = stripCut;
    }
}

void throwOnGlFailure(const char* failureMessage, bool succeeded = true) {
    Result result = checkGl(failureMessage, succeeded);
    if (!result.ok())
        throw GeometryUploadFailure(result.failure);
}

// The buffer is stored in `buffer` before any check, so a failure leaves it to the release. The
// data goes in with the storage, in one copy and without a mapping; the buffer never changes.
void createFilledBuffer(GLuint& buffer, const void* data, size_t bytes, const char* label,
                        const char* failureMessage) {
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(bytes), data, 0);
    labelGlObject(GL_BUFFER, buffer, label);
    throwOnGlFailure(failureMessage);
}

void createInputLayout(LineGeometryState& geometry) {
    GLuint& inputLayout = geometry.inputLayout;
    glCreateVertexArrays(1, &inputLayout);
    const GLint componentCounts[3] = {3, 2, 1};
    const GLuint byteOffsets[3] = {0, 12, 16};
    for (GLuint location = 0; location < 3; ++location) {
        glEnableVertexArrayAttrib(inputLayout, location);
        glVertexArrayAttribFormat(inputLayout, location, componentCounts[location], GL_FLOAT, GL_FALSE,
                                  byteOffsets[location]);
        glVertexArrayAttribBinding(inputLayout, location, 0);
    }
    glVertexArrayVertexBuffer(inputLayout, 0, geometry.vertexBuffer, vertexOffset, static_cast<GLsizei>(vertexStride));
    glVertexArrayElementBuffer(inputLayout, geometry.indexBuffer);
    labelGlObject(GL_VERTEX_ARRAY, inputLayout, "inputLayout");
    throwOnGlFailure("Failed to create index input layout\n");
}

void measureLengthRange(LineGeometryState& geometry, const std::vector<PolylineRecord>& polylines) {
    for (size_t index = 0; index < polylines.size(); ++index) {
        const float length = polylines[index].length;
        geometry.minPolylineLength = index == 0 ? length : std::min(geometry.minPolylineLength, length);
        geometry.maxPolylineLength = index == 0 ? length : std::max(geometry.maxPolylineLength, length);
    }
}

// The index, vertex and polyline buffers of the flattened lists. A cancel asked for through progress is
// honoured between the two. When the GL refuses one or the load is cancelled, both are released.
void createLineBuffers(LineGeometryState& created, const std::vector<LineVertex>& vertices,
                       std::vector<uint32_t>& indices, const std::vector<PolylineRecord>& polylines,
                       const LoadProgress* progress = nullptr) {
    cutOutOfRangeIndices(indices, vertices.size());
    try {
        createFilledBuffer(created.indexBuffer, indices.data(), indices.size() * sizeof(uint32_t), "indexBuffer",
                           "Failed to create index buffer\n");
        if (progress != nullptr && progress->cancelRequested)
            throw LoadCancelled();
        createFilledBuffer(created.vertexBuffer, vertices.data(), vertices.size() * sizeof(LineVertex),
                           "vertexBuffer", "Failed to create vertex buffer\n");
        // A buffer cannot be empty; without records the per-polyline modes have nothing to read.
        if (!polylines.empty())
            createFilledBuffer(created.polylineBuffer, polylines.data(), polylines.size() * sizeof(PolylineRecord),
                               "polylineBuffer", "Failed to create polyline buffer\n");
    } catch (...) {
        releaseLineGeometry(created);
        throw;
    }
    created.indexCount = static_cast<uint32_t>(indices.size());
    created.polylineCount = static_cast<uint32_t>(polylines.size());
    measureLengthRange(created, polylines);
}

}  // namespace

bool createLineGeometry(LineGeometryState& created, const LineDataset& dataset) {
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    if (vertices.empty())
        return false;
    createLineBuffers(created, vertices, indices, measurePolylines(dataset));
    return completeStagedGeometry(created);
}

void stageLineGeometry(LineGeometryState& staged, const std::vector<LineVertex>& vertices,
                       std::vector<uint32_t>& indices, const std::vector<PolylineRecord>& polylines,
                       const LoadProgress& progress) {
    releaseLineGeometry(staged);
    if (vertices.empty())
        return;
    createLineBuffers(staged, vertices, indices, polylines, &progress);
    // The main context may draw from the buffers only once this context has completed them.
    glFinish();
}

bool completeStagedGeometry(LineGeometryState& staged) {
    if (staged.vertexBuffer == 0)
        return false;
    if (staged.inputLayout != 0)
        return true;
    try {
        createInputLayout(staged);
    } catch (const GeometryUploadFailure&) {
        releaseLineGeometry(staged);
        throw;
    }
    return true;
}

void releaseLineGeometry(LineGeometryState& geometry) {
    // Most loads end with nothing staged; that case needs no current context.
    if (geometry.indexBuffer == 0 && geometry.vertexBuffer == 0 && geometry.polylineBuffer == 0 &&
        geometry.inputLayout == 0) {
        geometry = LineGeometryState{};
        return;
    }
    releaseGlBuffer(geometry.indexBuffer);
    releaseGlBuffer(geometry.vertexBuffer);
    releaseGlBuffer(geometry.polylineBuffer);
    glDeleteVertexArrays(1, &geometry.inputLayout);
    geometry = LineGeometryState{};
}
