#pragma once
// The user-editable rendering parameters. One instance lives for the whole run: the tool box edits
// its fields in place, the frame builder reads them once per frame. Nothing resets them, not even
// loading another file. Colours are floats in 0..1.

#include <cstdint>

// How a tube property is chosen. The values are the item indices of the tool box's mode
// selectors, whose item texts are mappingModeNames.
enum class MappingMode : int32_t {
    Static = 0,
    DataDependent = 1,
    LengthDependent = 2,
    CurvatureDependent = 3,
};

constexpr int mappingModeCount = 4;

// The k-buffer holds this many layers per pixel, and layerCount never uses more. The three shader
// files that address the k-buffer state the same limit as maxLayers (the shader layout test
// compares them).
constexpr int32_t maxLayerCount = 16;
// "Static", "Data dependent", "Length dependent", "Curvature dependent", indexed by MappingMode.
extern const char* const mappingModeNames[mappingModeCount];

struct RenderSettings {
    float backgroundColor[3] = {1.0f, 1.0f, 1.0f};
    float backgroundGradient = 0.2f;  // alpha of the clear colour, 0..1
    bool mainPassEnabled = true;      // the tube pass runs only while set
    bool billboardClipping = true;
    bool billboardShading = true;
    bool resolveEnabled = true;       // the resolve pass runs only while set
    int32_t layerCount = 8;           // k-buffer layers the shaders use, 1..maxLayerCount

    MappingMode colorMode = MappingMode::Static;
    float tubeColor[3] = {65.0f / 255.0f, 105.0f / 255.0f, 225.0f / 255.0f};  // used while Static
    float minColor[3] = {1.0f / 255.0f, 169.0f / 255.0f, 51.0f / 255.0f};
    float maxColor[3] = {1.0f, 0.0f, 0.0f};

    MappingMode transparencyMode = MappingMode::Static;
    float staticAlpha = 0.5f;              // used while Static
    float alphaBounds[2] = {0.5f, 0.8f};   // low, high
    bool invertAlpha = false;

    MappingMode radiusMode = MappingMode::Static;
    float staticRadius = 0.001f;               // world units, used while Static
    float radiusBounds[2] = {0.001f, 0.002f};  // low, high
    bool invertRadius = false;

    float ambientColor[4] = {0.05f, 0.05f, 0.05f, 1.0f};
    float lightIntensity = 1.0f;  // scales all four components of lightColor
    float lightColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float lightDirection[3] = {-0.7f, -0.6f, -0.3f};  // not normalised on the CPU side
    float materialCoefficients[3] = {0.5f, 1.0f, 0.5f};  // ambient, diffuse, specular
    float shininess = 32.0f;  // specular exponent
};

extern RenderSettings renderSettings;
