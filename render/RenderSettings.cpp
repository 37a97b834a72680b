/*
 * Describes every rendering setting in one table and does all generic work on settings through it.
 * A row holds a field's byte offset in RenderSettings and its kind; text parsing, text output and
 * the shown-or-hidden test go from the row to the field's bytes and pick the type by kind.
 * applySetting finds the row by name, parses into a copy and commits it only on success;
 * settingText goes the other way with the same key tables, so the two must change together. The
 * offset, kind and component count in a row must match the declared field, because the casts
 * cannot check them.
 */
#include "render/RenderSettings.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/NumberText.h"

// The position in each list is the enum's numeric value, so entries must stay in enum order. The
// array size is fixed by the count constant: a surplus entry fails to compile, but a forgotten one
// becomes a null pointer at the end.
const char* const mappingModeNames[mappingModeCount] = {
    "Static",    "Data dependent",  "Length dependent",    "Curvature dependent",
    "Direction", "Polyline length", "Polyline mean value", "Polyline",
};

// settingText writes these and parseMode reads them, so renaming one makes text written earlier
// fail to parse unless the old key is still accepted, as olderModeKeys does. Keys contain no
// spaces, unlike the display names.
const char* const mappingModeKeys[mappingModeCount] = {
    "Static", "Data", "Length", "Curvature", "Direction", "PolylineLength", "PolylineMean", "Polyline",
};

const char* const colorMapNames[colorMapCount] = {
    "Gradient", "Viridis", "Magma", "Inferno", "Plasma", "Cividis", "Turbo", "Coolwarm", "Gray",
};

// Indexed by ColorMap. parseChoice compares against each entry up to the count, so every slot
// needs a string.
const char* const colorMapKeys[colorMapCount] = {
    "gradient", "viridis", "magma", "inferno", "plasma", "cividis", "turbo", "coolwarm", "gray",
};

const char* const clipAxisNames[clipAxisCount] = {"x", "y", "z", "Facing the camera"};

const char* const clipAxisKeys[clipAxisCount] = {"x", "y", "z", "camera"};

// The functions here work on the settings passed to them and do not touch this instance
// themselves, so they serve equally for a copy.
RenderSettings renderSettings;

namespace {

using K = SettingKind;
using S = SettingShown;

// Fills the first two members of a row, name and offset, from one token, so they cannot disagree.
// The field's identifier becomes the setting's public name: renaming a field also changes what
// applySetting accepts.
#define FIELD(name) #name, offsetof(RenderSettings, name)
// Fills modeOffset for the rows whose visibility hangs on another field. That field must be a
// MappingMode for WhileStatic and WhileMapped, and a bool for WhileOn.
#define MODE(name) offsetof(RenderSettings, name)

}  // namespace

// In the tool box's order.
const std::vector<RenderSettingRow> renderSettingTable = {
    {FIELD(backgroundColor), "Background", "Color", K::ColorWheel, 3, 0, 1, "%.3f", S::Always, 0, false},
    {FIELD(backgroundGradient), "Background", "Gradient", K::Floats, 1, 0, 1, "%.3f", S::Always, 0, false},
    {FIELD(mainPassEnabled), "Debug Properties", "Main Render Pass Enabled", K::Switch, 1, 0, 1, "", S::Always, 0, false},
    {FIELD(billboardClipping), "Debug Properties", "Billboard-Clipping", K::Switch, 1, 0, 1, "", S::WhileMainPass, 0, false},
    {FIELD(billboardShading), "Debug Properties", "Billboard-Shading", K::Switch, 1, 0, 1, "", S::WhileMainPass, 0, false},
    {FIELD(resolveEnabled), "Debug Properties", "Resolve K-Buffer", K::Switch, 1, 0, 1, "", S::Always, 0, false},
    {FIELD(layerCount), "Debug Properties", "Layer", K::Integer, 1, 1, float(maxLayerCount), "%d", S::Always, 0, false},
    {FIELD(frameBudget), "Debug Properties", "Frame budget", K::Floats, 1, 5, 1000, "%.0f ms", S::Always, 0, false},
    {FIELD(colorMode), "Vertex Color", "Mode", K::Mode, 1, 0, 0, "", S::Always, 0, true},
    {FIELD(tubeColor), "Vertex Color", "Color", K::Color3, 3, 0, 1, "", S::WhileStatic, MODE(colorMode), false},
    {FIELD(colorMap), "Vertex Color", "Color map", K::Map, 1, 0, 0, "", S::WhileColorMapped, 0, false},
    {FIELD(minColor), "Vertex Color", "Min-Color", K::Color3, 3, 0, 1, "", S::WhileGradient, 0, false},
    {FIELD(maxColor), "Vertex Color", "Max-Color", K::Color3, 3, 0, 1, "", S::WhileGradient, 0, false},
    {FIELD(invertColorMap), "Vertex Color", "Invert colors", K::Switch, 1, 0, 1, "", S::WhileTableMap, 0, false},
    {FIELD(transparencyMode), "Vertex Transparency", "Mode", K::Mode, 1, 0, 0, "", S::Always, 0, false},
    {FIELD(staticAlpha), "Vertex Transparency", "Alpha", K::Floats, 1, 0, 1, "%.3f", S::WhileStatic, MODE(transparencyMode), false},
    {FIELD(alphaBounds), "Vertex Transparency", "Bounds", K::Floats, 2, 0, 1, "%.3f", S::WhileMapped, MODE(transparencyMode), false},
    {FIELD(invertAlpha), "Vertex Transparency", "Invert", K::Switch, 1, 0, 1, "", S::WhileMapped, MODE(transparencyMode), false},
    {FIELD(radiusMode), "Vertex Radius", "Mode", K::Mode, 1, 0, 0, "", S::Always, 0, false},
    // The fixed radius shares its slider's label and range with the fixed opacity.
    {FIELD(staticRadius), "Vertex Radius", "Alpha", K::Floats, 1, 0, 1, "%.3f", S::WhileStatic, MODE(radiusMode), false},
    {FIELD(radiusBounds), "Vertex Radius", "Bounds", K::Floats, 2, 0, 0.02f, "%.4f", S::WhileMapped, MODE(radiusMode), false},
    {FIELD(invertRadius), "Vertex Radius", "Invert", K::Switch, 1, 0, 1, "", S::WhileMapped, MODE(radiusMode), false},
    {FIELD(ambientColor), "Ambient Light", "Color", K::Color4, 4, 0, 1, "", S::Always, 0, false},
    {FIELD(lightIntensity), "Directional Light", "Intensity", K::Floats, 1, 0, 10, "%.3f", S::Always, 0, false},
    {FIELD(lightColor), "Directional Light", "Color", K::Color4, 4, 0, 1, "", S::Always, 0, false},
    {FIELD(lightDirection), "Directional Light", "Direction", K::Floats, 3, -1, 1, "%.3f", S::Always, 0, false},
    {FIELD(materialCoefficients), "Material Constants", "Amb/Dif/Spec", K::Floats, 3, 0, 3, "%.3f", S::Always, 0, false},
    {FIELD(shininess), "Material Constants", "Shininess", K::Floats, 1, 0, 128, "%.3f", S::Always, 0, false},
    // Each plane and the slab is a section of its own: its Position rows follow its Plane row.
    {FIELD(clip0Enabled), "Clip Plane 1", "On", K::Switch, 1, 0, 1, "", S::Always, 0, false},
    {FIELD(clip0Axis), "Clip Plane 1", "Plane", K::Plane, 1, 0, 0, "", S::WhileOn, MODE(clip0Enabled), false},
    {FIELD(clip0Position), "Clip Plane 1", "Position", K::Position, 1, 0, 0, "%.4g", S::WhileOn, MODE(clip0Enabled), false},
    {FIELD(clip0Flip), "Clip Plane 1", "Flip", K::Switch, 1, 0, 1, "", S::WhileOn, MODE(clip0Enabled), false},
    {FIELD(clip1Enabled), "Clip Plane 2", "On", K::Switch, 1, 0, 1, "", S::Always, 0, false},
    {FIELD(clip1Axis), "Clip Plane 2", "Plane", K::Plane, 1, 0, 0, "", S::WhileOn, MODE(clip1Enabled), false},
    {FIELD(clip1Position), "Clip Plane 2", "Position", K::Position, 1, 0, 0, "%.4g", S::WhileOn, MODE(clip1Enabled), false},
    {FIELD(clip1Flip), "Clip Plane 2", "Flip", K::Switch, 1, 0, 1, "", S::WhileOn, MODE(clip1Enabled), false},
    {FIELD(clip2Enabled), "Clip Plane 3", "On", K::Switch, 1, 0, 1, "", S::Always, 0, false},
    {FIELD(clip2Axis), "Clip Plane 3", "Plane", K::Plane, 1, 0, 0, "", S::WhileOn, MODE(clip2Enabled), false},
    {FIELD(clip2Position), "Clip Plane 3", "Position", K::Position, 1, 0, 0, "%.4g", S::WhileOn, MODE(clip2Enabled), false},
    {FIELD(clip2Flip), "Clip Plane 3", "Flip", K::Switch, 1, 0, 1, "", S::WhileOn, MODE(clip2Enabled), false},
    {FIELD(slabEnabled), "Slab", "On", K::Switch, 1, 0, 1, "", S::Always, 0, false},
    {FIELD(slabAxis), "Slab", "Plane", K::Plane, 1, 0, 0, "", S::WhileOn, MODE(slabEnabled), false},
    {FIELD(slabPosition), "Slab", "Position", K::Position, 1, 0, 0, "%.4g", S::WhileOn, MODE(slabEnabled), false},
    {FIELD(slabThickness), "Slab", "Thickness", K::Thickness, 1, 0, 0, "%.4g", S::WhileOn, MODE(slabEnabled), false},
};

#undef FIELD
#undef MODE

namespace {

// Compares ASCII letters without regard to case and everything else exactly. Setting bit 0x20
// folds 'A' (0x41) onto 'a' (0x61), but it would also fold '@' (0x40) onto '`' (0x60); the letter
// test on x rejects such pairs unless the characters are identical. Lengths are compared first
// because std::equal reads b for as many characters as a has.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20) && ((x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z') || x == y);
           });
}

// The number, or the case-insensitive key, of one of count choices.
bool parseChoice(std::string_view text, const char* const* keys, int count, int32_t& choice) {
    int32_t number = -1;
    // Keys are tried only when the text is not a number.
    if (!parseNumber(text, number)) {
        for (int32_t i = 0; i < count; ++i) {
            if (sameLetters(text, keys[i]))
                number = i;
        }
    }
    // Catches both an unmatched key, which leaves -1, and a number outside the table. With nine
    // colour maps, 8 passes and 9 fails. Callers cast the result to an enum and settingText later
    // indexes an array with it, so this check keeps both in range.
    if (number < 0 || number >= count)
        return false;
    choice = number;
    return true;
}

// The names of the modes before per-polyline and direction colours, still taken in text.
const char* const olderModeKeys[] = {"Static", "DataDependent", "LengthDependent", "CurvatureDependent"};

// Tries the current keys, then the older ones. The four older keys stand at the same indices as
// their modes, so DataDependent gives 1 just as Data does. mode is written only on success.
bool parseMode(std::string_view text, bool colorOnly, MappingMode& mode) {
    int32_t number = -1;
    if (!parseChoice(text, mappingModeKeys, mappingModeCount, number) &&
        !parseChoice(text, olderModeKeys, 4, number))
        return false;
    // Tested on the number rather than the text, so both "Direction" and "4" are refused for the
    // opacity and radius modes.
    if (!colorOnly && number == int32_t(MappingMode::Direction))
        return false;
    mode = MappingMode(number);
    return true;
}

// Accepts exactly four spellings, the words in any case; other numbers such as 2 are refused, and
// value then keeps what it had.
bool parseSwitch(std::string_view text, bool& value) {
    if (text == "1" || sameLetters(text, "true")) {
        value = true;
        return true;
    }
    if (text == "0" || sameLetters(text, "false")) {
        value = false;
        return true;
    }
    return false;
}

// target must point to the field that row describes, since row.kind alone decides the type written
// through it. The slider range is not applied here.
bool parseRowValue(const RenderSettingRow& row, std::string_view text, void* target) {
    switch (row.kind) {
    case K::ColorWheel:
    case K::Color3:
    case K::Color4:
    case K::Floats:
    case K::Position:
    case K::Thickness: {
        // Four floats is the largest count in the table, that of Color4; a row with more
        // components needs a larger array.
        float values[4] = {};
        if (!parseNumberList(text, ',', row.count, values))
            return false;
        // Copies only the row's own components. For backgroundColor that is 12 bytes; copying all
        // 16 would overwrite backgroundGradient, which follows it.
        std::memcpy(target, values, sizeof(float) * size_t(row.count));
        return true;
    }
    case K::Integer:
        return parseNumber(text, *static_cast<int32_t*>(target));
    case K::Switch:
        return parseSwitch(text, *static_cast<bool*>(target));
    case K::Mode:
        return parseMode(text, row.colorOnly, *static_cast<MappingMode*>(target));
    case K::Map: {
        // parseChoice fills an int32_t, so the result goes through a local and is cast to the enum
        // once it is known to be in range.
        int32_t map = 0;
        if (!parseChoice(text, colorMapKeys, colorMapCount, map))
            return false;
        *static_cast<ColorMap*>(target) = ColorMap(map);
        return true;
    }
    case K::Plane: {
        int32_t axis = 0;
        if (!parseChoice(text, clipAxisKeys, clipAxisCount, axis))
            return false;
        *static_cast<ClipAxis*>(target) = ClipAxis(axis);
        return true;
    }
    }
    return false;
}

// Without a precision argument, std::to_chars gives the shortest digits that read back to the same
// float, so 0.1f becomes "0.1" and not a longer expansion. It writes no terminating zero, which is
// why the string is built from result.ptr.
std::string floatText(float value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// offset counts bytes from the start of settings and must come from MODE on a MappingMode field.
MappingMode modeAt(const RenderSettings& settings, size_t offset) {
    MappingMode mode;
    std::memcpy(&mode, reinterpret_cast<const char*>(&settings) + offset, sizeof mode);
    return mode;
}

bool switchAt(const RenderSettings& settings, size_t offset) {
    bool on;
    std::memcpy(&on, reinterpret_cast<const char*>(&settings) + offset, sizeof on);
    return on;
}

}  // namespace

// Lists the modes that do not use a map, so a newly added mode counts as colour-mapped unless it
// is excluded here.
bool usesColorMap(MappingMode colorMode) {
    return colorMode != MappingMode::Static && colorMode != MappingMode::Direction &&
           colorMode != MappingMode::PolylineIndex;
}

// Matches the whole name, case included, unlike the values. The pointer refers into the constant
// table and stays valid as long as the table does.
const RenderSettingRow* findRenderSetting(std::string_view name) {
    for (const RenderSettingRow& row : renderSettingTable) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

// Only the WhileStatic, WhileMapped and WhileOn cases read row.modeOffset. Other rows leave it 0,
// which is the offset of backgroundColor, so a row given one of these three conditions must also
// be given its MODE.
bool settingShown(const RenderSettingRow& row, const RenderSettings& settings) {
    const bool colorMapped = usesColorMap(settings.colorMode);
    switch (row.shown) {
    case S::Always:
        return true;
    case S::WhileStatic:
        return modeAt(settings, row.modeOffset) == MappingMode::Static;
    case S::WhileMapped:
        return modeAt(settings, row.modeOffset) != MappingMode::Static;
    case S::WhileColorMapped:
        return colorMapped;
    case S::WhileGradient:
        // Both conditions are needed: colorMap keeps its value while the colour mode is Static,
        // and the gradient's end colours must then stay hidden.
        return colorMapped && settings.colorMap == ColorMap::Gradient;
    case S::WhileTableMap:
        return colorMapped && settings.colorMap != ColorMap::Gradient;
    case S::WhileMainPass:
        return settings.mainPassEnabled;
    case S::WhileOn:
        return switchAt(settings, row.modeOffset);
    }
    return true;
}

// The pointer reaches into settings itself, so writing through it changes the setting at once, and
// it is valid only as long as that object.
void* settingField(RenderSettings& settings, const RenderSettingRow& row) {
    return reinterpret_cast<char*>(&settings) + row.offset;
}

const void* settingField(const RenderSettings& settings, const RenderSettingRow& row) {
    return reinterpret_cast<const char*>(&settings) + row.offset;
}

// With the default thickness 0.1 and a longest side of 2, a step is max(0.05, 0.01) = 0.05, so
// steps = -3 takes the position from 1.5 to 1.35. With thickness 0 and a side of 10 it is 10 / 200
// = 0.05. The position is not clamped to the scene.
void moveSlab(RenderSettings& settings, const SceneUnits& units, int steps) {
    // Starting at 0 keeps side from going negative when high lies below low on every axis; the
    // step then rests on the thickness alone.
    double side = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        side = std::max(side, units.high[axis] - units.low[axis]);
    }
    // A thin slab still moves visibly, and one of thickness 0 moves at all.
    const double step = std::max(0.5 * double(settings.slabThickness), side / 200.0);
    settings.slabPosition = float(double(settings.slabPosition) + step * steps);
}

bool applySetting(RenderSettings& settings, std::string_view name, std::string_view value, std::string& error) {
    const RenderSettingRow* row = findRenderSetting(name);
    if (row == nullptr) {
        error = "unknown setting " + std::string(name);
        return false;
    }
    // Parsing goes into a copy because parseRowValue may hand the field itself to the number
    // parser; a failure then cannot leave settings partly changed.
    RenderSettings changed = settings;
    if (!parseRowValue(*row, value, settingField(changed, *row))) {
        error = "invalid value '" + std::string(value) + "' for setting " + std::string(name);
        return false;
    }
    settings = changed;
    return true;
}

// Joins float components with bare commas, the separator parseRowValue splits on: the default
// materialCoefficients give "0.5,1,0.5", and a single-component row has no comma.
std::string settingText(const RenderSettings& settings, const RenderSettingRow& row) {
    const void* field = settingField(settings, row);
    switch (row.kind) {
    case K::ColorWheel:
    case K::Color3:
    case K::Color4:
    case K::Floats:
    case K::Position:
    case K::Thickness: {
        const float* values = static_cast<const float*>(field);
        std::string text;
        for (int i = 0; i < row.count; ++i)
            text += (i > 0 ? "," : "") + floatText(values[i]);
        return text;
    }
    case K::Integer:
        return std::to_string(*static_cast<const int32_t*>(field));
    case K::Switch:
        return *static_cast<const bool*>(field) ? "1" : "0";
    case K::Mode:
        // The enum value indexes the key array unchecked, here and in the two cases below, so the
        // field must hold a declared enumerator.
        return mappingModeKeys[int(*static_cast<const MappingMode*>(field))];
    case K::Map:
        return colorMapKeys[int(*static_cast<const ColorMap*>(field))];
    case K::Plane:
        return clipAxisKeys[int(*static_cast<const ClipAxis*>(field))];
    }
    return {};
}
