#include "render/LineGeometryUpload.h"

#include <cstring>
#include <vector>

#include "app/CurrentDataset.h"
#include "data/LineGeometry.h"
#include "data/LineDataFile.h"
#include "render/GlCheck.h"

GLuint indexBuffer = 0;
GLuint vertexBuffer = 0;
GLuint inputLayout = 0;
uint32_t indexCount = 0;
uint32_t vertexStride = 0;
uint32_t vertexOffset = 0;
GLenum lineTopology = 0;
bool vertexBufferChanged = false;
bool dataLoaded = false;

namespace {

constexpr uint32_t stripCut = 0xFFFFFFFF;

// Direct3D reads zeros for such entries; here they would read past the buffer.
void cutOutOfRangeIndices(std::vector<uint32_t>& indices, size_t vertexCount) {
    for (uint32_t& index : indices) {
        if (index >= vertexCount)
            index = stripCut;
    }
}

GLuint createFilledBuffer(const void* data, size_t bytes, const char* label, const char* failureMessage) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(bytes), nullptr, GL_MAP_WRITE_BIT);
    labelGlObject(GL_BUFFER, buffer, label);
    checkGl(failureMessage);
    void* mapped = glMapNamedBufferRange(buffer, 0, static_cast<GLsizeiptr>(bytes),
                                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    checkGl(failureMessage, mapped != nullptr);
    std::memcpy(mapped, data, bytes);
    glUnmapNamedBuffer(buffer);
    checkGl(failureMessage);
    return buffer;
}

void createInputLayout() {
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
    checkGl("Failed to create index input layout\n");
}

}  // namespace

void releaseLineGeometry() {
    releaseGlBuffer(indexBuffer);
    releaseGlBuffer(vertexBuffer);
    glDeleteVertexArrays(1, &inputLayout);
    inputLayout = 0;
    indexCount = 0;
    vertexBufferChanged = true;
}

bool uploadDatasetGeometry(const LineDataset& dataset) {
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    cutOutOfRangeIndices(indices, vertices.size());

    releaseLineGeometry();
    if (vertices.empty())
        return false;
    indexBuffer = createFilledBuffer(indices.data(), indices.size() * sizeof(uint32_t), "indexBuffer",
                                     "Failed to create index buffer\n");
    vertexBuffer = createFilledBuffer(vertices.data(), vertices.size() * sizeof(LineVertex), "vertexBuffer",
                                      "Failed to create vertex buffer\n");
    createInputLayout();
    indexCount = static_cast<uint32_t>(indices.size());
    vertexStride = sizeof(LineVertex);
    vertexOffset = 0;
    lineTopology = GL_LINE_STRIP_ADJACENCY;
    vertexBufferChanged = true;
    dataLoaded = true;
    return true;
}

bool uploadLineGeometry(const std::string& path) {
    loadLineDataFile(currentDataset, path);
    return uploadDatasetGeometry(currentDataset);
}
