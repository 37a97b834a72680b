/*
 * Turns the camera, the settings and the scene's measures into the constant blocks the shaders
 * read. fillFrameConstants starts from a zeroed block and passes it to helpers that each write
 * their own group of fields. Two of them depend on what is already there: fillPictureGrid reads
 * pictureHeight, and fillClipping counts up from a clipPlaneCount of 0. The dataset and compute
 * blocks are built on their own in the same zero-first way. The code makes no GL call and keeps no
 * state; the caller gets each block by value and uploads it.
 */
#include "render/FrameConstants.h"

namespace {

const Float4 gradientColor = {64.0f / 255.0f, 224.0f / 255.0f, 208.0f / 255.0f, 1.0f};

// References to arrays, not pointers, so that an argument of any other length fails to compile.
void copyFloat3(float (&target)[3], const float (&source)[3]) {
    for (int i = 0; i < 3; ++i) {
        target[i] = source[i];
    }
}

uint32_t widened(bool value) {
    return value ? 1u : 0u;
}

// The enumerators' numbers go to the shaders as they are, so renumbering MappingMode changes what
// the shaders select.
uint32_t modeValue(MappingMode mode) {
    return static_cast<uint32_t>(mode);
}

void fillCameraRows(FrameConstants& constants, const FlyCamera& camera) {
    for (int row = 0; row < 4; ++row) {
        // The camera holds both matrices already transposed, so the rows are copied straight
        // across.
        constants.view[row] = camera.viewTransposed[row];
        constants.projection[row] = camera.projectionTransposed[row];
    }
    constants.cameraPosition = camera.position;
    constants.cameraForward = camera.forward;
}

void fillLighting(FrameConstants& constants, const RenderSettings& settings) {
    copyFloat3(constants.lightDirection, settings.lightDirection);
    const float* light = settings.lightColor;
    float intensity = settings.lightIntensity;
    // The shaders receive one product and no separate intensity. Nothing clamps it: a channel of
    // 0.8 at intensity 2 is sent as 1.6.
    constants.lightColor = {light[0] * intensity, light[1] * intensity, light[2] * intensity,
                            light[3] * intensity};
    const float* ambient = settings.ambientColor;
    constants.ambientColor = {ambient[0], ambient[1], ambient[2], ambient[3]};
    copyFloat3(constants.materialCoefficients, settings.materialCoefficients);
    constants.shininess = settings.shininess;
}

void fillTubeMapping(FrameConstants& constants, const RenderSettings& settings) {
    bool staticColor = settings.colorMode == MappingMode::Static;
    // Both choices have to be arrays of three floats; then the expression stays an array, as
    // copyFloat3 requires, and does not decay to a pointer.
    copyFloat3(constants.minColor, staticColor ? settings.tubeColor : settings.minColor);
    copyFloat3(constants.maxColor, settings.maxColor);

    bool staticAlpha = settings.transparencyMode == MappingMode::Static;
    // A static value travels in the low end only. With staticAlpha 0.3 and bounds of 0.1 and 0.9,
    // static mode sends 0.3 and 0.9, any other mode 0.1 and 0.9. The radius below follows the same
    // rule.
    constants.alphaLow = staticAlpha ? settings.staticAlpha : settings.alphaBounds[0];
    constants.alphaHigh = settings.alphaBounds[1];

    bool staticRadius = settings.radiusMode == MappingMode::Static;
    constants.radiusLow = staticRadius ? settings.staticRadius : settings.radiusBounds[0];
    constants.radiusHigh = settings.radiusBounds[1];

    constants.billboardClipping = widened(settings.billboardClipping);
    constants.billboardShading = widened(settings.billboardShading);
    constants.colorMode = modeValue(settings.colorMode);
    constants.transparencyMode = modeValue(settings.transparencyMode);
    constants.radiusMode = modeValue(settings.radiusMode);
    constants.invertAlpha = widened(settings.invertAlpha);
    constants.invertRadius = widened(settings.invertRadius);
    constants.colorMap = static_cast<uint32_t>(settings.colorMap);
    constants.invertColorMap = widened(settings.invertColorMap);
}

// The plane through the point at position along axis (in the common frame), with the normal
// pointing to the side it takes away: dot(p, xyz) + w is the signed distance past the plane.
Float4 axisPlane(ClipAxis axis, double position, const SceneUnits& units) {
    // The enumerator's number picks both the offset and the component of the normal, so X, Y and Z
    // style axes must be 0, 1 and 2. Camera is kept out by settingPlane.
    const int index = static_cast<int>(axis);
    // Position 10 with scale 0.5 and offset -2 lies at 3 in the common frame, so w is -3; a point
    // at 5 then gives 2 and is taken away, one at 1 gives -2 and stays. The rounding to float
    // comes last.
    const float w = static_cast<float>(-(position * units.scale + units.offset[index]));
    return {index == 0 ? 1.0f : 0.0f, index == 1 ? 1.0f : 0.0f, index == 2 ? 1.0f : 0.0f, w};
}

// The plane facing the camera at depth in front of it; its normal points towards the camera, so
// that it takes away what lies before the depth.
Float4 cameraPlane(const FlyCamera& camera, double depth, const SceneUnits& units) {
    const Float4& forward = camera.forward;
    const Float4& eye = camera.position;
    // The eye's own distance along forward. With the eye at z = -5, forward +z, depth 2 and scale
    // 1, this is -5 and w becomes -3: a point at z = -4 gives 1 and goes, one at z = 0 gives -3
    // and stays. The depth is a length, so it takes the scale but no offset, and forward has to be
    // of unit length for it to hold.
    const double eyeDepth = double(forward.x) * eye.x + double(forward.y) * eye.y + double(forward.z) * eye.z;
    return {-forward.x, -forward.y, -forward.z, static_cast<float>(eyeDepth + depth * units.scale)};
}

Float4 settingPlane(const FlyCamera& camera, ClipAxis axis, float position, const SceneUnits& units) {
    return axis == ClipAxis::Camera ? cameraPlane(camera, position, units) : axisPlane(axis, position, units);
}

// All four components change sign, which negates the signed distance. Points exactly on the plane
// stay at 0 and are kept either way.
Float4 flipped(const Float4& plane) {
    return {-plane.x, -plane.y, -plane.z, -plane.w};
}

void fillClipping(FrameConstants& constants, const FlyCamera& camera, const RenderSettings& settings,
                  const SceneUnits& units) {
    const struct {
        bool enabled;
        ClipAxis axis;
        float position;
        bool flip;
    } planes[3] = {
        {settings.clip0Enabled, settings.clip0Axis, settings.clip0Position, settings.clip0Flip},
        {settings.clip1Enabled, settings.clip1Axis, settings.clip1Position, settings.clip1Flip},
        {settings.clip2Enabled, settings.clip2Axis, settings.clip2Position, settings.clip2Flip},
    };
    // Enabled planes are packed from the first slot, because the shaders read only the first
    // clipPlaneCount of them: if clip1 alone is on, it lands in clipPlane0. Three settings and
    // three slots keep the index in range.
    Float4* const slots[3] = {&constants.clipPlane0, &constants.clipPlane1, &constants.clipPlane2};
    for (const auto& plane : planes) {
        if (!plane.enabled)
            continue;
        // An axis plane takes away what lies above its position, a camera plane what lies before
        // its depth; flip takes away the other side.
        const Float4 equation = settingPlane(camera, plane.axis, plane.position, units);
        *slots[constants.clipPlaneCount++] = plane.flip ? flipped(equation) : equation;
    }
    if (settings.slabEnabled) {
        constants.slabEnabled = 1;
        constants.slabPlane = settingPlane(camera, settings.slabAxis, settings.slabPosition, units);
        // The slab keeps an equal distance on both sides of its plane, so the direction of the
        // normal makes no difference and there is no flip. A thickness of 4 at scale 0.5 gives 1.
        constants.slabHalfThickness = static_cast<float>(0.5 * settings.slabThickness * units.scale);
    }
}

// A tile in the picture's grid sees the whole picture's projection, so half a pixel is measured
// against the picture's rows; any other frame's projection spans the frame.
void fillPictureGrid(FrameConstants& constants, const PictureLayout& picture, int32_t height) {
    if (picture.tubesInPictureGrid) {
        constants.kBufferOrigin[0] = static_cast<float>(picture.left);
        constants.kBufferOrigin[1] = static_cast<float>(picture.top);
        // Needs pictureHeight to be filled already. For a picture of 1000 rows in tiles of 250, a
        // tile in the grid gets 1000 here, while a tile with a projection of its own gets 250.
        constants.projectionHeight = constants.pictureHeight;
    } else {
        constants.projectionHeight = static_cast<float>(height);
    }
}

}  // namespace

FrameConstants fillFrameConstants(const FlyCamera& camera, const RenderSettings& settings,
                                  int32_t width, int32_t height, const SceneLengths& lengths,
                                  const PictureLayout& picture, const SceneUnits& units) {
    // Value-initialised so that every padding lane goes to the GPU as 0.0.
    FrameConstants constants{};
    fillCameraRows(constants, camera);
    const float* background = settings.backgroundColor;
    constants.backgroundColor = {background[0], background[1], background[2],
                                 settings.backgroundGradient};
    constants.gradientColor = gradientColor;
    constants.screenWidth = static_cast<float>(width);
    constants.screenHeight = static_cast<float>(height);
    constants.layerCount = static_cast<float>(settings.layerCount);
    constants.transparentBackground = widened(picture.transparentBackground);
    constants.pictureTop = static_cast<float>(picture.top);
    // A height of 0 means that the frame is the whole picture. This has to come before
    // fillPictureGrid, which reads the result.
    constants.pictureHeight = static_cast<float>(picture.height > 0 ? picture.height : height);
    fillPictureGrid(constants, picture, height);
    fillLighting(constants, settings);
    fillTubeMapping(constants, settings);
    constants.maxSegmentLength = lengths.maxSegmentLength;
    constants.maxNeighbourLengthSum = lengths.maxNeighbourLengthSum;
    constants.minPolylineLength = lengths.minPolylineLength;
    constants.maxPolylineLength = lengths.maxPolylineLength;
    fillClipping(constants, camera, settings, units);
    return constants;
}

// A null staticColor leaves the switch and the colour at 0, so the dataset follows the frame's
// colorMode; otherwise it must point to at least three floats.
DatasetConstants fillDatasetConstants(const DatasetPlacement& placement, const float* staticColor) {
    DatasetConstants constants{};
    for (int axis = 0; axis < 3; ++axis) {
        constants.placementOffset[axis] = placement.offset[axis];
    }
    constants.placementScale = placement.scale;
    constants.dataScale = placement.dataScale;
    constants.dataOffset = placement.dataOffset;
    if (staticColor != nullptr) {
        constants.useStaticColor = 1;
        for (int channel = 0; channel < 3; ++channel) {
            constants.staticColor[channel] = staticColor[channel];
        }
    }
    return constants;
}

// The layer count has to be the one given to fillFrameConstants, so that the clear and the drawing
// passes agree on the k-buffer's layers.
ComputeConstants fillComputeConstants(int32_t width, int32_t height, int32_t layerCount) {
    ComputeConstants constants{};
    constants.screenWidth = static_cast<float>(width);
    constants.screenHeight = static_cast<float>(height);
    constants.layerCount = static_cast<float>(layerCount);
    return constants;
}
