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

// The index and vertex buffers of the flattened lists. A cancel asked for through progress is
// honoured between the two. When the GL refuses one or the load is cancelled, both are released.
void createLineBuffers(LineGeometryState& created, const std::vector<LineVertex>& vertices,
                       std::vector<uint32_t>& indices, const LoadProgress* progress = nullptr) {
    cutOutOfRangeIndices(indices, vertices.size());
    try {
        createFilledBuffer(created.indexBuffer, indices.data(), indices.size() * sizeof(uint32_t), "indexBuffer",
                           "Failed to create index buffer\n");
        if (progress != nullptr && progress->cancelRequested)
            throw LoadCancelled();
        createFilledBuffer(created.vertexBuffer, vertices.data(), vertices.size() * sizeof(LineVertex),
                           "vertexBuffer", "Failed to create vertex buffer\n");
    } catch (...) {
        releaseGeometryObjects(created);
        throw;
    }
    created.indexCount = static_cast<uint32_t>(indices.size());
}

// `created` holds complete buffers; with an input layout of their own they replace the drawn
// geometry. A refused layout releases them and leaves the drawn geometry alone.
void showCreatedGeometry(LineGeometryState& created) {
    try {
        createInputLayout(created.inputLayout);
    } catch (const GeometryUploadFailure&) {
        releaseGeometryObjects(created);
        throw;
    }
    created.vertexBufferChanged = true;
    created.dataLoaded = true;
    releaseGeometryObjects(geometryState);
    geometryState = created;
}

// The objects go into a state of their own, so that a refusal leaves the drawn geometry alone.
bool uploadFlatGeometry(const std::vector<LineVertex>& vertices, std::vector<uint32_t>& indices) {
    if (vertices.empty())
        return false;
    LineGeometryState created;
    createLineBuffers(created, vertices, indices);
    showCreatedGeometry(created);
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

void stageLineGeometry(LineGeometryState& staged, const std::vector<LineVertex>& vertices,
                       std::vector<uint32_t>& indices, const LoadProgress& progress) {
    releaseStagedGeometry(staged);
    if (vertices.empty())
        return;
    createLineBuffers(staged, vertices, indices, &progress);
    // The main context may draw from the buffers only once this context has completed them.
    glFinish();
}

void releaseStagedGeometry(LineGeometryState& staged) {
    // Most loads end with nothing staged; that case needs no current context.
    if (staged.indexBuffer != 0 || staged.vertexBuffer != 0)
        releaseGeometryObjects(staged);
    staged = LineGeometryState{};
}

bool replaceCurrentDataset(LineDataset&& dataset, LineGeometryState& staged) {
    LineGeometryState created = staged;
    staged = LineGeometryState{};
    if (created.vertexBuffer == 0)
        return false;
    showCreatedGeometry(created);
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
