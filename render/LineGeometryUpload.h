#pragma once
// The current dataset and its GPU line geometry: the vertex and index buffers and the input
// layout that the tube pass draws. Both are written only here (uploadLineGeometry,
// uploadDatasetGeometry, replaceCurrentDataset, releaseLineGeometry, resetCurrentDataset); the
// frame passes take the geometry state as an input, the tool box reads the dataset's figures.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "data/LineDataset.h"
#include "data/LineFileReader.h"

// The one current line dataset. It exists for the whole run; empty until a file is loaded.
extern LineDataset currentDataset;

// The vertex records and the way the tube pass draws them; the same for every upload.
constexpr uint32_t vertexStride = sizeof(LineVertex);  // 20 bytes
constexpr uint32_t vertexOffset = 0;
constexpr GLenum lineTopology = GL_LINE_STRIP_ADJACENCY;

// All zero or false before the first upload. An upload replaces the buffers, the input layout
// and indexCount; with all three objects at 0 and indexCount at 0 the tube pass draws nothing.
struct LineGeometryState {
    GLuint indexBuffer = 0;   // 32-bit indices, indexCount entries
    GLuint vertexBuffer = 0;  // LineVertex records, vertexStride bytes each
    GLuint inputLayout = 0;   // vertex array: POSITION (location 0, 3 floats at 0), TEXCOORD0
                              // (location 1, 2 floats at 12), TEXCOORD1 (location 2, 1 float at
                              // 16); the buffers are attached by the tube pass
    uint32_t indexCount = 0;
    bool vertexBufferChanged = false;  // set by an upload, cleared by the frame that takes it over
    bool dataLoaded = false;           // set by the first upload, never cleared
};

extern LineGeometryState geometryState;

// Thrown by an upload when the GL refuses one of its objects. what() is the object's message
// ("Failed to create index buffer\n", "Failed to create vertex buffer\n" or "Failed to create
// index input layout\n") followed by the GL error.
class GeometryUploadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every upload below is all or nothing: it creates the new objects first and releases the previous
// ones only once all exist. When it fails (GeometryUploadFailure, or std::bad_alloc when memory
// runs out) or finds no vertex (it returns false), currentDataset and geometryState are as they
// were and the previous geometry is still drawn. Index entries beyond the vertex list (a one-vertex
// polyline at the end) become the strip cut 0xFFFFFFFF, so no draw reads outside the vertex buffer.
// Peak GPU memory: the previous and the new buffers.

// Loads the line-data file at path (loadLineDataFile: checks, reading,
// fitting for the types in real units, preprocessing) into a dataset
// of its own, then makes it the current dataset with replaceCurrentDataset. Load failures are
// thrown as loadLineDataFile throws them.
bool uploadLineGeometry(const std::string& path);

// Replaces the geometry state with new buffers holding dataset's polylines (flattened here).
// Leaves currentDataset alone.
bool uploadDatasetGeometry(const LineDataset& dataset);

// Replaces the geometry state with new buffers holding vertices and indices, which must be
// flattenPolylines of dataset (indices are cut to the vertex list in place), then moves dataset
// into currentDataset.
bool replaceCurrentDataset(LineDataset&& dataset, const std::vector<LineVertex>& vertices,
                           std::vector<uint32_t>& indices);

// The upload in two halves, for buffers that are made off the main thread: a worker thread with
// a context of its own that shares objects with the main context creates and fills the buffers
// (stageLineGeometry), and the main thread takes them over between two frames
// (replaceCurrentDataset with the staged buffers). Creating a buffer costs the first touch of all
// its memory, which would hold up the frames for seconds with a large dataset.

// On the staging thread, with its context current: releases what staged held (the buffers of a
// load that was dropped after it was staged), then creates and fills the index and vertex
// buffers of vertices and indices (indices are cut to the vertex list in place) into staged, with
// indexCount; the input layout stays 0, since vertex arrays are not shared between contexts.
// Waits until the GL has completed them. Without a vertex staged stays empty. Throws
// GeometryUploadFailure when the GL refuses a buffer and LoadCancelled when progress asks for a
// cancel between the two buffers; staged is then empty and what it made is released.
void stageLineGeometry(LineGeometryState& staged, const std::vector<LineVertex>& vertices,
                       std::vector<uint32_t>& indices, const LoadProgress& progress);

// Releases the staged buffers (on any thread whose current context shares them) and empties
// staged. When staged holds nothing, it makes no GL call.
void releaseStagedGeometry(LineGeometryState& staged);

// On the main thread: the staged buffers, with an input layout made here, replace the geometry
// state, and dataset becomes currentDataset. staged is empty afterwards in every case (its
// buffers are then drawn or released). Returns false when staged holds no buffers; throws
// GeometryUploadFailure when the GL refuses the input layout. Either way nothing else changes.
bool replaceCurrentDataset(LineDataset&& dataset, LineGeometryState& staged);

// Releases the three objects of the last upload and empties the geometry state except
// dataLoaded. Called by releaseDevice.
void releaseLineGeometry();

// Makes currentDataset an empty dataset; the shell calls it at start-up.
void resetCurrentDataset();
