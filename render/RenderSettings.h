#pragma once
// The user-editable rendering parameters. One instance lives for the whole run: the tool box edits
// its fields in place, the frame builder reads them once per frame. Loading another file leaves
// them alone; "Reset Settings" returns them to the values below. Colours are floats in 0..1.
//
// Every setting is declared twice, and only here: as a field of RenderSettings and as a row of
// renderSettingTable, which gives its name (for `filumen-render --set` and the saved session), its
// tool-box section and label, its kind and its slider range. Adding a setting is a field and a row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/WorldFrame.h"

// How a tube property is chosen. Per vertex: the data value, the segment length (the sum of the
// two segments at the vertex for the radius), the curvature, the direction of the line (colour
// only). Per polyline: its total length, the mean of its data values, or a fixed hash of its index
// (a distinct colour for each, or a spread of opacities and radii).
enum class MappingMode : int32_t {
    Static = 0,
    DataDependent = 1,
    LengthDependent = 2,
    CurvatureDependent = 3,
    Direction = 4,
    PolylineLength = 5,
    PolylineMean = 6,
    PolylineIndex = 7,
};

constexpr int mappingModeCount = 8;
// The tool box's item texts, indexed by MappingMode: "Static", "Data dependent", "Length
// dependent", "Curvature dependent", "Direction", "Polyline length", "Polyline mean value",
// "Polyline".
extern const char* const mappingModeNames[mappingModeCount];
// The names the mode settings take in text (besides their numbers), compared case-insensitively:
// "Static", "Data", "Length", "Curvature", "Direction", "PolylineLength", "PolylineMean",
// "Polyline", indexed by MappingMode.
extern const char* const mappingModeKeys[mappingModeCount];

// The colour maps of the mapped colour modes. Gradient runs from minColor to maxColor; the others
// are the published 256-entry tables (render/ColorMaps.h).
enum class ColorMap : int32_t {
    Gradient = 0,
    Viridis,
    Magma,
    Inferno,
    Plasma,
    Cividis,
    Turbo,
    Coolwarm,
    Gray,
};

constexpr int colorMapCount = 9;
// "Gradient", "Viridis", ... for the tool box; "gradient", "viridis", ... in text (any case).
extern const char* const colorMapNames[colorMapCount];
extern const char* const colorMapKeys[colorMapCount];

// Where a clipping plane or the slab lies: across the x, y or z axis of the scene's own units, or
// facing the camera at a depth in front of it (following the camera as it flies).
enum class ClipAxis : int32_t {
    X = 0,
    Y = 1,
    Z = 2,
    Camera = 3,
};

constexpr int clipAxisCount = 4;
// "x", "y", "z", "Facing the camera" for the tool box; "x", "y", "z", "camera" in text (any case).
extern const char* const clipAxisNames[clipAxisCount];
extern const char* const clipAxisKeys[clipAxisCount];

// The k-buffer holds this many layers per pixel, and layerCount never uses more. The three shader
// files that address the k-buffer state the same limit as maxLayers (the shader layout test
// compares them).
constexpr int32_t maxLayerCount = 16;

struct RenderSettings {
    float backgroundColor[3] = {1.0f, 1.0f, 1.0f};
    float backgroundGradient = 0.2f;  // alpha of the clear colour, 0..1
    bool mainPassEnabled = true;      // the tube pass runs only while set
    bool billboardClipping = true;
    bool billboardShading = true;
    bool resolveEnabled = true;       // the resolve pass runs only while set
    int32_t layerCount = 8;           // k-buffer layers the shaders use, 1..maxLayerCount
    // Milliseconds the viewer's scene passes may take in a frame while the camera or a setting
    // changes: each such frame draws the part of the data that fits (render/FrameBudget.h), and
    // the frames at rest draw the rest. filumen-render always draws everything.
    float frameBudget = 33.0f;

    MappingMode colorMode = MappingMode::Static;
    float tubeColor[3] = {65.0f / 255.0f, 105.0f / 255.0f, 225.0f / 255.0f};  // used while Static
    ColorMap colorMap = ColorMap::Gradient;
    float minColor[3] = {1.0f / 255.0f, 169.0f / 255.0f, 51.0f / 255.0f};  // the gradient's ends
    float maxColor[3] = {1.0f, 0.0f, 0.0f};
    bool invertColorMap = false;  // runs a table map from its high end to its low end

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

    // Up to three clipping planes, each cutting the tubes fragment by fragment. Positions are in
    // the scene's own units (SceneUnits in data/WorldFrame.h): a coordinate on the axis, or a
    // depth in front of the camera. An axis plane keeps the side at or below its position (flip:
    // at or above); a camera plane keeps what lies at or beyond its depth (flip: before it).
    bool clip0Enabled = false;
    ClipAxis clip0Axis = ClipAxis::X;
    float clip0Position = 0.5f;
    bool clip0Flip = false;
    bool clip1Enabled = false;
    ClipAxis clip1Axis = ClipAxis::Y;
    float clip1Position = 0.5f;
    bool clip1Flip = false;
    bool clip2Enabled = false;
    ClipAxis clip2Axis = ClipAxis::Z;
    float clip2Position = 0.5f;
    bool clip2Flip = false;
    // The slab keeps the band |distance to the plane at slabPosition| <= slabThickness / 2, in the
    // scene's own units; PageUp and PageDown move it.
    bool slabEnabled = false;
    ClipAxis slabAxis = ClipAxis::Camera;
    float slabPosition = 1.5f;
    float slabThickness = 0.1f;
};

extern RenderSettings renderSettings;

// What a setting holds and how the tool box edits it.
enum class SettingKind {
    ColorWheel,  // float[3], a colour picker with a hue wheel
    Color3,      // float[3]
    Color4,      // float[4]
    Floats,      // float[count], a slider of count components
    Integer,     // int32_t, a slider
    Switch,      // bool, a check box
    Mode,        // MappingMode, a list
    Map,         // ColorMap, a list
    Plane,       // ClipAxis, a list
    Position,    // float, a place in the scene's own units along its section's Plane setting
    Thickness,   // float, a length in the scene's own units
};

// When a setting's widget is shown: always; while the mode at modeOffset is Static or is not;
// while the colour mode uses a colour map (usesColorMap), and that map is the gradient or a table;
// while the main pass is on; while the switch at modeOffset is on.
enum class SettingShown {
    Always,
    WhileStatic,
    WhileMapped,
    WhileColorMapped,
    WhileGradient,
    WhileTableMap,
    WhileMainPass,
    WhileOn,
};

// Whether the colour mode takes its colours from the colour map: the data, length, curvature and
// per-polyline length and mean modes do; Static, Direction and Polyline do not.
bool usesColorMap(MappingMode colorMode);

struct RenderSettingRow {
    const char* name;     // the field's name: `--set NAME=...` and the saved session's key
    size_t offset;        // offsetof(RenderSettings, field)
    const char* section;  // the tool box section it is edited in
    const char* label;    // its widget's label there
    SettingKind kind;
    int count;            // float components of the colour and Floats kinds; 1 otherwise
    float low;            // the slider's range; text may set values outside it
    float high;
    const char* format;   // the slider's number format
    SettingShown shown;
    size_t modeOffset;    // the mode a WhileStatic or WhileMapped condition looks at, the switch of WhileOn
    bool colorOnly;       // a Mode setting that may take Direction
};

// Every setting, in the tool box's order.
extern const std::vector<RenderSettingRow> renderSettingTable;

// The row called name, or nullptr.
const RenderSettingRow* findRenderSetting(std::string_view name);

// Whether row's widget is shown for settings.
bool settingShown(const RenderSettingRow& row, const RenderSettings& settings);

// The field of settings that row describes; the caller reads it as row.kind says.
void* settingField(RenderSettings& settings, const RenderSettingRow& row);
const void* settingField(const RenderSettings& settings, const RenderSettingRow& row);

// Moves the slab by steps (positive: forward, along its axis or away from the camera; negative:
// back), each half its thickness and at least a two-hundredth of the scene's longest side in
// units (the scene's own units).
void moveSlab(RenderSettings& settings, const SceneUnits& units, int steps);

// Sets the setting called name from value: numbers for floats and integers, comma-separated for
// the colour and vector fields (all components needed), 0/1/true/false for switches, the number or
// a name of mappingModeKeys for the modes (Direction for colorMode only; the older DataDependent,
// LengthDependent and CurvatureDependent are taken too), the number or a name of colorMapKeys for
// colorMap, the number or a name of clipAxisKeys for the planes; names in any case. Returns false with a message naming the setting in error and
// settings unchanged for an unknown name or a malformed value.
bool applySetting(RenderSettings& settings, std::string_view name, std::string_view value, std::string& error);

// The value of row in settings as text that applySetting reads back to the same value: floats in
// their shortest exact form, switches as 0/1, modes and maps by their key.
std::string settingText(const RenderSettings& settings, const RenderSettingRow& row);
