#pragma once
// GPU line geometry: the vertex and index buffers and the input layout that the tube pass draws,
// built from the current dataset, and the geometry state that the frame passes read.

#include <cstdint>
#include <string>

#include <epoxy/gl.h>

#include "data/LineDataset.h"

// Geometry state: all zero or false before the first upload. An upload replaces the buffers,
// the input layout and indexCount; a dataset without any vertex leaves the three objects at 0
// and indexCount at 0, and the tube pass then draws nothing.
extern GLuint indexBuffer;       // 32-bit indices, indexCount entries
extern GLuint vertexBuffer;      // LineVertex records, 20 bytes each
extern GLuint inputLayout;       // vertex array: POSITION (location 0, 3 floats at 0), TEXCOORD0
                                 // (location 1, 2 floats at 12), TEXCOORD1 (location 2, 1 float
                                 // at 16); the buffers are attached by the tube pass
extern uint32_t indexCount;
extern uint32_t vertexStride;    // 20
extern uint32_t vertexOffset;    // 0
extern GLenum lineTopology;      // GL_LINE_STRIP_ADJACENCY
extern bool vertexBufferChanged;  // set by an upload, cleared by the frame that takes it over
extern bool dataLoaded;           // set by the first upload, never cleared

// Loads the line-data file at path into currentDataset (loadLineDataFile: checks, reading,
// fitting for real-unit types, preprocessing), then uploads it with uploadDatasetGeometry. Load failures are thrown before any
// GPU object or state changes. Returns false when the file holds no polyline with vertices: then
// nothing is drawn until the next upload, and the caller should tell the user.
bool uploadLineGeometry(const std::string& path);

// Flattens dataset's polylines and replaces the geometry state with new buffers holding them
// (the previous objects are released). Returns false, and creates no buffer, when there is no
// vertex. Index entries beyond the vertex list (a one-vertex polyline at the end) become the
// strip cut 0xFFFFFFFF, so no draw reads outside the vertex buffer. Ends the process with exit
// code -1 and "Failed to create index buffer", "Failed to create vertex buffer" or "Failed to
// create index input layout" when the GL refuses an object.
bool uploadDatasetGeometry(const LineDataset& dataset);

// Releases the three objects of the last upload and empties the geometry state except
// dataLoaded. Called by releaseDevice.
void releaseLineGeometry();
