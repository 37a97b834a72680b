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

// The vertices of every polyline, in the dataset's order: the dataset holds them as one array,
// which goes into the buffer with its storage, in one copy; no flattened copy is made on the CPU.
void createVertexBuffer(GLuint& buffer, const LineDataset& dataset, size_t vertexCount) {
    createFilledBuffer(buffer, dataset.polylines.vertices().data(), vertexCount * sizeof(LineVertex), "vertexBuffer",
                       "Failed to create vertex buffer\n");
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

// The index, vertex and polyline buffers of dataset. A cancel asked for through progress is
// honoured between the index and the vertex buffer. When the GL refuses one or the load is
// cancelled, all are released.
void createLineBuffers(LineGeometryState& created, const LineDataset& dataset, size_t vertexCount,
                       std::vector<uint32_t>& indices, const std::vector<PolylineRecord>& polylines,
                       const LoadProgress* progress = nullptr) {
    cutOutOfRangeIndices(indices, vertexCount);
    try {
        createFilledBuffer(created.indexBuffer, indices.data(), indices.size() * sizeof(uint32_t), "indexBuffer",
                           "Failed to create index buffer\n");
        created.indexCount = static_cast<uint32_t>(indices.size());
        // The buffer holds them now; freed before the vertex buffer is made, the list is never
        // held twice beside the vertices.
        std::vector<uint32_t>().swap(indices);
        if (progress != nullptr && progress->cancelRequested)
            throw LoadCancelled();
        createVertexBuffer(created.vertexBuffer, dataset, vertexCount);
        // A buffer cannot be empty; without records the per-polyline modes have nothing to read.
        if (!polylines.empty())
            createFilledBuffer(created.polylineBuffer, polylines.data(), polylines.size() * sizeof(PolylineRecord),
                               "polylineBuffer", "Failed to create polyline buffer\n");
    } catch (...) {
        releaseLineGeometry(created);
        throw;
    }
    created.polylineCount = static_cast<uint32_t>(polylines.size());
    measureLengthRange(created, polylines);
}

}  // namespace

bool createLineGeometry(LineGeometryState& created, const LineDataset& dataset) {
    const size_t vertexCount = dataset.polylines.vertexCount();
    if (vertexCount == 0)
        return false;
    std::vector<uint32_t> indices;
    polylineIndices(dataset, indices);
    createLineBuffers(created, dataset, vertexCount, indices, measurePolylines(dataset));
    return completeStagedGeometry(created);
}

void stageLineGeometry(LineGeometryState& staged, const LineDataset& dataset, std::vector<uint32_t>& indices,
                       const std::vector<PolylineRecord>& polylines, const LoadProgress& progress) {
    releaseLineGeometry(staged);
    const size_t vertexCount = dataset.polylines.vertexCount();
    if (vertexCount == 0)
        return;
    createLineBuffers(staged, dataset, vertexCount, indices, polylines, &progress);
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

GLuint createIndexBuffer(std::vector<uint32_t>& indices, size_t vertexCount) {
    if (indices.empty())
        return 0;
    cutOutOfRangeIndices(indices, vertexCount);
    GLuint buffer = 0;
    try {
        createFilledBuffer(buffer, indices.data(), indices.size() * sizeof(uint32_t), "indexBuffer",
                           "Failed to create index buffer\n");
    } catch (...) {
        releaseGlBuffer(buffer);
        throw;
    }
    // Another context may draw from it only once this one has completed it.
    glFinish();
    return buffer;
}

void swapIndexBuffer(LineGeometryState& geometry, GLuint indexBuffer, uint32_t indexCount) {
    releaseGlBuffer(geometry.indexBuffer);
    geometry.indexBuffer = indexBuffer;
    geometry.indexCount = indexCount;
    if (geometry.inputLayout != 0)
        glVertexArrayElementBuffer(geometry.inputLayout, indexBuffer);
}
