#include "render/LineGeometryUpload.h"

#include <utility>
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

// The buffer is stored in `buffer` before any check, so a failure leaves it to the release. The
// data goes in with the storage, in one copy and without a mapping; the buffer never changes.
void createFilledBuffer(GLuint& buffer, const void* data, size_t bytes, const char* label,
                        const char* failureMessage) {
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(bytes), data, 0);
    labelGlObject(GL_BUFFER, buffer, label);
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

void releaseGeometryObjects(LineGeometryState& state) {
    releaseGlBuffer(state.indexBuffer);
    releaseGlBuffer(state.vertexBuffer);
    glDeleteVertexArrays(1, &state.inputLayout);
    state.inputLayout = 0;
}

// The objects go into a state of their own, so that a refusal leaves the drawn geometry alone.
LineGeometryState createGeometry(const std::vector<LineVertex>& vertices, std::vector<uint32_t>& indices) {
    cutOutOfRangeIndices(indices, vertices.size());
    LineGeometryState created;
    try {
        createFilledBuffer(created.indexBuffer, indices.data(), indices.size() * sizeof(uint32_t), "indexBuffer",
                           "Failed to create index buffer\n");
        createFilledBuffer(created.vertexBuffer, vertices.data(), vertices.size() * sizeof(LineVertex),
                           "vertexBuffer", "Failed to create vertex buffer\n");
        createInputLayout(created.inputLayout);
    } catch (const GeometryUploadFailure&) {
        releaseGeometryObjects(created);
        throw;
    }
    created.indexCount = static_cast<uint32_t>(indices.size());
    created.vertexBufferChanged = true;
    created.dataLoaded = true;
    return created;
}

bool uploadFlatGeometry(const std::vector<LineVertex>& vertices, std::vector<uint32_t>& indices) {
    if (vertices.empty())
        return false;
    LineGeometryState created = createGeometry(vertices, indices);
    releaseGeometryObjects(geometryState);
    geometryState = created;
    return true;
}

}  // namespace

void releaseLineGeometry() {
    releaseGeometryObjects(geometryState);
    geometryState.indexCount = 0;
    geometryState.vertexBufferChanged = true;
}

bool uploadDatasetGeometry(const LineDataset& dataset) {
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    return uploadFlatGeometry(vertices, indices);
}

bool replaceCurrentDataset(LineDataset&& dataset, const std::vector<LineVertex>& vertices,
                           std::vector<uint32_t>& indices) {
    if (!uploadFlatGeometry(vertices, indices))
        return false;
    currentDataset = std::move(dataset);
    return true;
}

bool uploadLineGeometry(const std::string& path) {
    LineDataset loaded;
    loadLineDataFile(loaded, path);
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(loaded, vertices, indices);
    return replaceCurrentDataset(std::move(loaded), vertices, indices);
}

void resetCurrentDataset() { currentDataset = LineDataset{}; }
