#pragma once
// The GPU line geometry of one dataset: its vertex and index buffers and the input layout that
// the tube pass draws them with. Made on the main thread in one step (createLineGeometry, for the
// tools and tests), or in two: a worker thread with a context that shares objects with the main
// one creates and fills the buffers (stageLineGeometry) and the main thread completes them with
// an input layout (completeStagedGeometry). Creating a buffer costs the first touch of all its
// memory, which would hold up the frames for seconds with a large dataset. The scene (Scene.h)
// owns every geometry that is drawn.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <epoxy/gl.h>

#include "data/LineDataset.h"
#include "data/LineGeometry.h"
#include "data/LineFileReader.h"

// The vertex records and the way the tube pass draws them; the same for every dataset.
constexpr uint32_t vertexStride = sizeof(LineVertex);  // 20 bytes
constexpr uint32_t vertexOffset = 0;
constexpr GLenum lineTopology = GL_LINE_STRIP_ADJACENCY;

// All zero while nothing is made.
struct LineGeometryState {
    GLuint indexBuffer = 0;   // 32-bit indices, indexCount entries
    GLuint vertexBuffer = 0;  // LineVertex records, vertexStride bytes each
    GLuint inputLayout = 0;   // vertex array: POSITION (location 0, 3 floats at 0), TEXCOORD0
                              // (location 1, 2 floats at 12), TEXCOORD1 (location 2, 1 float at
                              // 16), with both buffers attached; 0 while only staged
    uint32_t indexCount = 0;
    GLuint polylineBuffer = 0;  // PolylineRecord of each non-empty polyline (data/LineGeometry.h),
                                // the per-polyline modes' shader storage (register t1)
    uint32_t polylineCount = 0;
    // The shortest and longest polyline, in the preprocessed unit-cube positions.
    float minPolylineLength = 0.0f;
    float maxPolylineLength = 0.0f;
};

// Thrown when the GL refuses one of the objects. what() is the object's message ("Failed to
// create index buffer\n", "Failed to create vertex buffer\n", "Failed to create polyline
// buffer\n" or "Failed to create index input
// layout\n") followed by the GL error.
class GeometryUploadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every step below is all or nothing: when it fails (GeometryUploadFailure, LoadCancelled, or
// std::bad_alloc when memory runs out) what it made is released and its output is empty. Index
// entries beyond the vertex list (a one-vertex polyline at the end) become the strip cut
// 0xFFFFFFFF, so no draw reads outside the vertex buffer.

// Main thread: the complete geometry of dataset's polylines into created, which must be empty.
// Returns false, making nothing, when the dataset has no vertex.
bool createLineGeometry(LineGeometryState& created, const LineDataset& dataset);

// On the staging thread, with its context current: releases what staged held (the buffers of a
// load that was dropped after it was staged), then creates and fills the index, vertex and polyline
// buffers of dataset (indices and polylines must be its polylineIndices and measurePolylines;
// indices are cut to the vertex list in place, then handed over: emptied, with their memory
// freed, once the index buffer holds them) into staged, with the counts; the input layout
// stays 0, since vertex arrays are not shared between contexts. The vertices go from the
// polylines straight into the mapped buffer, so the upload holds no second copy of them. Waits
// until the GL has completed them. Without a vertex staged stays empty. A cancel asked for through
// progress is honoured between the index and the vertex buffer.
void stageLineGeometry(LineGeometryState& staged, const LineDataset& dataset, std::vector<uint32_t>& indices,
                       const std::vector<PolylineRecord>& polylines, const LoadProgress& progress);

// Main thread: gives staged buffers their input layout; a geometry that has one already (from
// createLineGeometry) stays as it is. Returns false when staged holds no buffers (the dataset had
// no vertex).
bool completeStagedGeometry(LineGeometryState& staged);

// On any thread whose current context shares the objects: creates and fills an index buffer of
// indices (cut to a vertex list of vertexCount in place) and waits until the GL has completed it;
// 0 when indices is empty. Throws GeometryUploadFailure, releasing it, when the GL refuses it.
GLuint createIndexBuffer(std::vector<uint32_t>& indices, size_t vertexCount);

// Main thread: draws geometry with indexBuffer (indexCount indices into its vertex buffer, 0 for
// none) in place of its index buffer, which is released; the vertex and polyline buffers stay.
void swapIndexBuffer(LineGeometryState& geometry, GLuint indexBuffer, uint32_t indexCount);

// Releases the objects (on any thread whose current context shares them) and empties geometry.
// When it holds nothing, it makes no GL call.
void releaseLineGeometry(LineGeometryState& geometry);
