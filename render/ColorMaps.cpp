/*
 * Looks colours up in the included tables, blends neighbouring entries for single queries and
 * converts a whole table to linear light for the shader block. Indices and positions are clamped
 * before a lookup.
 */
#include "render/ColorMaps.h"

#include <algorithm>
#include <cmath>

namespace {

#include "ColorMapTables.inc"

}  // namespace

const float* colorMapEntry(ColorMap map, int index) {
    // Table numbers run one behind the enum: value 1 reads table 0, and value 0 is clamped to it
    // as well.
    const int table = std::clamp(static_cast<int>(map) - 1, 0, colorMapCount - 2);
    return colorMapTables[table][std::clamp(index, 0, colorMapEntryCount - 1)];
}

void colorMapColor(const RenderSettings& settings, float t, float rgb[3]) {
    // Clamping alone would let NaN through to the integer conversion below. Positive infinity
    // therefore counts as 0, not 1.
    t = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f);
    if (settings.colorMap == ColorMap::Gradient) {
        for (int channel = 0; channel < 3; ++channel)
            rgb[channel] = settings.minColor[channel] + (settings.maxColor[channel] - settings.minColor[channel]) * t;
        return;
    }
    if (settings.invertColorMap)
        t = 1.0f - t;
    const float position = t * float(colorMapEntryCount - 1);
    // At t = 1 the position is 255; the cap of 254 keeps below + 1 inside the table, and the
    // fraction of 1 yields the last entry.
    const int below = std::min(static_cast<int>(position), colorMapEntryCount - 2);
    const float fraction = position - float(below);
    const float* low = colorMapEntry(settings.colorMap, below);
    const float* high = colorMapEntry(settings.colorMap, below + 1);
    for (int channel = 0; channel < 3; ++channel)
        rgb[channel] = low[channel] + (high[channel] - low[channel]) * fraction;
}

float linearFromSrgb(float value) {
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

ColorMapConstants fillColorMapConstants(ColorMap map) {
    ColorMapConstants constants{};
    for (int index = 0; index < colorMapEntryCount; ++index) {
        const float* entry = colorMapEntry(map, index);
        for (int channel = 0; channel < 3; ++channel)
            constants.entries[index][channel] = linearFromSrgb(entry[channel]);
    }
    return constants;
}
