#pragma once
// The constant blocks the shaders read. Their byte layouts are shared with the HLSL files in
// shaders/ (FrameConstants once, in shaders/frameConstants.hlsli): FrameConstants is 480 bytes
// (30 rows of 16 bytes, bound at constant-buffer slot 0 by every graphics pass), ComputeConstants is the 16-byte block of the
// k-buffer clear, DatasetConstants the 48-byte block of one dataset in the tube pass (slot 1). All scalars are 32-bit; switches are 0 or 1, modes are MappingMode values.
// Both blocks are rebuilt in full every frame; padding is always written as zero.

#include <cstddef>
#include <cstdint>

#include "camera/FlyCamera.h"
#include "data/WorldFrame.h"
#include "render/RenderSettings.h"

struct FrameConstants {
    Float4 view[4];        // the camera's viewTransposed
    Float4 projection[4];  // the camera's projectionTransposed
    Float4 cameraPosition;  // w = 1
    Float4 cameraForward;   // w = 0
    Float4 backgroundColor;  // settings' backgroundColor, w = backgroundGradient
    Float4 gradientColor;    // fixed (64, 224, 208, 255) / 255
    float screenWidth;
    float screenHeight;
    float layerCount;
    uint32_t transparentBackground;  // 1: no background; the resolve writes the tubes' coverage as alpha
    float lightDirection[3];
    float padding1;
    Float4 lightColor;  // settings' lightColor times lightIntensity, alpha included
    Float4 ambientColor;
    float materialCoefficients[3];
    float shininess;
    float minColor[3];  // tubeColor while colorMode is Static, else minColor
    float padding2;
    float maxColor[3];  // maxColor (the shaders ignore it while colorMode is Static)
    float padding3;
    float alphaLow;   // staticAlpha while transparencyMode is Static, else alphaBounds low
    float alphaHigh;  // alphaBounds high in every mode
    float pictureTop;     // rows of the whole picture above this frame's top row (a tile's offset)
    float pictureHeight;  // rows of the whole picture; the background gradient spans them
    float radiusLow;   // staticRadius while radiusMode is Static, else radiusBounds low
    float radiusHigh;  // radiusBounds high in every mode
    // The tube pass's pixel that is this frame's first (top-left) pixel: (left, top) of a tile
    // whose tubes are drawn in the whole picture's pixel grid, else (0, 0). The k-buffer holds
    // this frame's pixels only.
    float kBufferOrigin[2];
    uint32_t billboardClipping;
    uint32_t billboardShading;
    uint32_t colorMode;
    uint32_t transparencyMode;
    uint32_t radiusMode;
    uint32_t invertAlpha;
    uint32_t invertRadius;
    float maxSegmentLength;       // the scene's, in the common frame (SceneLengths)
    float maxNeighbourLengthSum;  // the scene's, in the common frame (SceneLengths)
    uint32_t colorMap;            // a ColorMap value
    uint32_t invertColorMap;
    float projectionHeight;  // rows the projection's y range spans in the tube pass (widening to half a pixel)
    float minPolylineLength;  // the scene's shortest and longest polylines, in the common frame
    float maxPolylineLength;
    float padding7[2];
    // The clipping planes that are on, the first clipPlaneCount of these three, in the common
    // frame: a surface point p is kept where dot(p, xyz) + w <= 0. The slab keeps
    // |dot(p, xyz) + w| <= slabHalfThickness of slabPlane while slabEnabled.
    Float4 clipPlane0;
    Float4 clipPlane1;
    Float4 clipPlane2;
    Float4 slabPlane;
    uint32_t clipPlaneCount;
    uint32_t slabEnabled;
    float slabHalfThickness;
    float padding8;
};

static_assert(sizeof(FrameConstants) == 480, "FrameConstants must be 480 bytes");
static_assert(offsetof(FrameConstants, view) == 0x000, "view");
static_assert(offsetof(FrameConstants, projection) == 0x040, "projection");
static_assert(offsetof(FrameConstants, cameraPosition) == 0x080, "cameraPosition");
static_assert(offsetof(FrameConstants, cameraForward) == 0x090, "cameraForward");
static_assert(offsetof(FrameConstants, backgroundColor) == 0x0A0, "backgroundColor");
static_assert(offsetof(FrameConstants, gradientColor) == 0x0B0, "gradientColor");
static_assert(offsetof(FrameConstants, screenWidth) == 0x0C0, "screenWidth");
static_assert(offsetof(FrameConstants, screenHeight) == 0x0C4, "screenHeight");
static_assert(offsetof(FrameConstants, layerCount) == 0x0C8, "layerCount");
static_assert(offsetof(FrameConstants, transparentBackground) == 0x0CC, "transparentBackground");
static_assert(offsetof(FrameConstants, lightDirection) == 0x0D0, "lightDirection");
static_assert(offsetof(FrameConstants, padding1) == 0x0DC, "padding1");
static_assert(offsetof(FrameConstants, lightColor) == 0x0E0, "lightColor");
static_assert(offsetof(FrameConstants, ambientColor) == 0x0F0, "ambientColor");
static_assert(offsetof(FrameConstants, materialCoefficients) == 0x100, "materialCoefficients");
static_assert(offsetof(FrameConstants, shininess) == 0x10C, "shininess");
static_assert(offsetof(FrameConstants, minColor) == 0x110, "minColor");
static_assert(offsetof(FrameConstants, padding2) == 0x11C, "padding2");
static_assert(offsetof(FrameConstants, maxColor) == 0x120, "maxColor");
static_assert(offsetof(FrameConstants, padding3) == 0x12C, "padding3");
static_assert(offsetof(FrameConstants, alphaLow) == 0x130, "alphaLow");
static_assert(offsetof(FrameConstants, alphaHigh) == 0x134, "alphaHigh");
static_assert(offsetof(FrameConstants, pictureTop) == 0x138, "pictureTop");
static_assert(offsetof(FrameConstants, pictureHeight) == 0x13C, "pictureHeight");
static_assert(offsetof(FrameConstants, radiusLow) == 0x140, "radiusLow");
static_assert(offsetof(FrameConstants, radiusHigh) == 0x144, "radiusHigh");
static_assert(offsetof(FrameConstants, kBufferOrigin) == 0x148, "kBufferOrigin");
static_assert(offsetof(FrameConstants, billboardClipping) == 0x150, "billboardClipping");
static_assert(offsetof(FrameConstants, billboardShading) == 0x154, "billboardShading");
static_assert(offsetof(FrameConstants, colorMode) == 0x158, "colorMode");
static_assert(offsetof(FrameConstants, transparencyMode) == 0x15C, "transparencyMode");
static_assert(offsetof(FrameConstants, radiusMode) == 0x160, "radiusMode");
static_assert(offsetof(FrameConstants, invertAlpha) == 0x164, "invertAlpha");
static_assert(offsetof(FrameConstants, invertRadius) == 0x168, "invertRadius");
static_assert(offsetof(FrameConstants, maxSegmentLength) == 0x16C, "maxSegmentLength");
static_assert(offsetof(FrameConstants, maxNeighbourLengthSum) == 0x170, "maxNeighbourLengthSum");
static_assert(offsetof(FrameConstants, colorMap) == 0x174, "colorMap");
static_assert(offsetof(FrameConstants, invertColorMap) == 0x178, "invertColorMap");
static_assert(offsetof(FrameConstants, projectionHeight) == 0x17C, "projectionHeight");
static_assert(offsetof(FrameConstants, minPolylineLength) == 0x180, "minPolylineLength");
static_assert(offsetof(FrameConstants, maxPolylineLength) == 0x184, "maxPolylineLength");
static_assert(offsetof(FrameConstants, padding7) == 0x188, "padding7");
static_assert(offsetof(FrameConstants, clipPlane0) == 0x190, "clipPlane0");
static_assert(offsetof(FrameConstants, clipPlane1) == 0x1A0, "clipPlane1");
static_assert(offsetof(FrameConstants, clipPlane2) == 0x1B0, "clipPlane2");
static_assert(offsetof(FrameConstants, slabPlane) == 0x1C0, "slabPlane");
static_assert(offsetof(FrameConstants, clipPlaneCount) == 0x1D0, "clipPlaneCount");
static_assert(offsetof(FrameConstants, slabEnabled) == 0x1D4, "slabEnabled");
static_assert(offsetof(FrameConstants, slabHalfThickness) == 0x1D8, "slabHalfThickness");
static_assert(offsetof(FrameConstants, padding8) == 0x1DC, "padding8");

struct ComputeConstants {
    float screenWidth;
    float screenHeight;
    float layerCount;
    float padding;
};

static_assert(sizeof(ComputeConstants) == 16, "ComputeConstants must be 16 bytes");
static_assert(offsetof(ComputeConstants, screenWidth) == 0x00, "screenWidth");
static_assert(offsetof(ComputeConstants, screenHeight) == 0x04, "screenHeight");
static_assert(offsetof(ComputeConstants, layerCount) == 0x08, "layerCount");
static_assert(offsetof(ComputeConstants, padding) == 0x0C, "padding");

// The length maxima that the length mappings divide by: the largest over the scene's datasets,
// each measured in the common frame (its own maximum times its placement's scale). Zero for an
// empty scene.
struct SceneLengths {
    float maxSegmentLength = 0.0f;
    float maxNeighbourLengthSum = 0.0f;
    // The range of the polylines' total lengths, which the per-polyline length mode maps.
    float minPolylineLength = 0.0f;
    float maxPolylineLength = 0.0f;
};

// Where a frame's pixels go in the picture being made. The default is the frame itself as the
// whole picture, over the background, as the viewer draws it.
struct PictureLayout {
    int32_t top = 0;     // rows of the whole picture above the frame's top row (a tile's offset)
    int32_t height = 0;  // rows of the whole picture; 0: the frame's own height
    bool transparentBackground = false;  // no background: the picture's alpha is the tubes' coverage
    // Set for a tile drawn with the whole picture's projection: the tube pass rasterises in the
    // picture's pixel grid (its pixels exactly as the whole picture's), and the k-buffer's first
    // pixel is the picture's pixel (left, top).
    bool tubesInPictureGrid = false;
    int32_t left = 0;    // columns of the whole picture left of the frame's first column
    int32_t width = 0;   // columns of the whole picture; 0: the frame's own width
};

// Builds the frame block from the camera's matrices, position and forward vector, the settings,
// the client size in pixels, the scene's length maxima, the frame's place in the picture and the
// scene's own units, in which the settings place the clipping planes and the slab (a camera
// plane's depth is measured from the camera along its forward vector).
FrameConstants fillFrameConstants(const FlyCamera& camera, const RenderSettings& settings,
                                  int32_t width, int32_t height, const SceneLengths& lengths,
                                  const PictureLayout& picture = {}, const SceneUnits& units = {});

struct DatasetConstants {
    float placementOffset[3];  // DatasetPlacement::offset
    float placementScale;      // DatasetPlacement::scale
    float dataScale;           // DatasetPlacement::dataScale
    float dataOffset;          // DatasetPlacement::dataOffset
    uint32_t useStaticColor;   // 1: the dataset is drawn in staticColor, whatever colorMode says
    float datasetPadding0;
    float staticColor[3];
    float datasetPadding1;
};

static_assert(sizeof(DatasetConstants) == 48, "DatasetConstants must be 48 bytes");
static_assert(offsetof(DatasetConstants, placementOffset) == 0x00, "placementOffset");
static_assert(offsetof(DatasetConstants, placementScale) == 0x0C, "placementScale");
static_assert(offsetof(DatasetConstants, dataScale) == 0x10, "dataScale");
static_assert(offsetof(DatasetConstants, dataOffset) == 0x14, "dataOffset");
static_assert(offsetof(DatasetConstants, useStaticColor) == 0x18, "useStaticColor");
static_assert(offsetof(DatasetConstants, staticColor) == 0x20, "staticColor");

// Builds a dataset's block from its placement and, when staticColor is given, its own colour.
DatasetConstants fillDatasetConstants(const DatasetPlacement& placement, const float* staticColor);

// Builds the k-buffer clear block from the client size in pixels and the settings' layerCount.
ComputeConstants fillComputeConstants(int32_t width, int32_t height, int32_t layerCount);
