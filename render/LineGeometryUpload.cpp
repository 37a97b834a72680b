#include "render/LineGeometryUpload.h"

#include <cstring>
#include <vector>

#include "data/LineGeometry.h"
#include "data/LineDataFile.h"
#include "render/GlCheck.h"

LineDataset currentDataset;
LineGeometryState geometryState;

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

// The buffer is stored in `buffer` before any check, so a failure leaves it to the release.
void createFilledBuffer(GLuint& buffer, const void* data, size_t bytes, const char* label,
                        const char* failureMessage) {
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(bytes), nullptr, GL_MAP_WRITE_BIT);
    labelGlObject(GL_BUFFER, buffer, label);
    throwOnGlFailure(failureMessage);
    void* mapped = glMapNamedBufferRange(buffer, 0, static_cast<GLsizeiptr>(bytes),
                                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    throwOnGlFailure(failureMessage, mapped != nullptr);
    std::memcpy(mapped, data, bytes);
    glUnmapNamedBuffer(buffer);
    throwOnGlFailure(failureMessage);
}

void createInputLayout(GLuint& inputLayout) {
    glCreateVertexArrays(1, &inputLayout);
    const GLint componentCounts[3] = {3, 2, 1};
    const GLuint byteOffsets[3] = {0, 12, 16};
    for (GLuint location = 0; location < 3; ++location) {
        glEnableVertexArrayAttrib(inputLayout, location);
        glVertexArrayAttribFormat(inputLayout, location, componentCounts[location], GL_FLOAT, GL_FALSE,
                                  byteOffsets[location]);
        glVertexArrayAttribBinding(inputLayout, location, 0);
    }
    labelGlObject(GL_VERTEX_ARRAY, inputLayout, "inputLayout");
    throwOnGlFailure("Failed to create index input layout\n");
}

void createGeometryObjects(const std::vector<LineVertex>& vertices, const std::vector<uint32_t>& indices) {
    createFilledBuffer(geometryState.indexBuffer, indices.data(), indices.size() * sizeof(uint32_t), "indexBuffer",
                       "Failed to create index buffer\n");
    createFilledBuffer(geometryState.vertexBuffer, vertices.data(), vertices.size() * sizeof(LineVertex),
                       "vertexBuffer", "Failed to create vertex buffer\n");
    createInputLayout(geometryState.inputLayout);
}

}  // namespace

void releaseLineGeometry() {
    releaseGlBuffer(geometryState.indexBuffer);
    releaseGlBuffer(geometryState.vertexBuffer);
    glDeleteVertexArrays(1, &geometryState.inputLayout);
    geometryState.inputLayout = 0;
    geometryState.indexCount = 0;
    geometryState.vertexBufferChanged = true;
}

bool uploadDatasetGeometry(const LineDataset& dataset) {
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    cutOutOfRangeIndices(indices, vertices.size());

    releaseLineGeometry();
    if (vertices.empty())
        return false;
    try {
        createGeometryObjects(vertices, indices);
    } catch (const GeometryUploadFailure&) {
        releaseLineGeometry();
        throw;
    }
    geometryState.indexCount = static_cast<uint32_t>(indices.size());
    geometryState.vertexBufferChanged = true;
    geometryState.dataLoaded = true;
    return true;
}

bool uploadLineGeometry(const std::string& path) {
    loadLineDataFile(currentDataset, path);
    return uploadDatasetGeometry(currentDataset);
}

void resetCurrentDataset() { currentDataset = LineDataset{}; }
