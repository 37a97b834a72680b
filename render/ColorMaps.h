#pragma once
// The colour maps of the mapped colour modes. Gradient is the two colours minColor and maxColor of
// the settings, blended as the design always did (in the linear values the shader writes). Every
// other map is its published table of 256 sRGB colours; the tube shader reads it decoded to linear
// light from a constant block (ColorMapConstants, register b2), so that the sRGB framebuffer shows
// the published colours. GL-free.

#include <cstdint>

#include "render/RenderSettings.h"

constexpr int colorMapEntryCount = 256;

// The published sRGB colour (0..1) of a table map at entry index (0..255); map must not be
// Gradient.
const float* colorMapEntry(ColorMap map, int index);

// The sRGB colour of map at t in 0..1, linear between the two nearest entries (clamped outside),
// as the shader samples it; for Gradient, minColor to maxColor of settings. invert runs a table
// map from its end (the shader's invertColorMap; the gradient is inverted by exchanging its
// colours). For the legend.
void colorMapColor(const RenderSettings& settings, float t, float rgb[3]);

// The block the tube shader reads: every entry of map (a table map) decoded from sRGB to linear
// light, as rgb and a zero; 16 bytes an entry.
struct ColorMapConstants {
    float entries[colorMapEntryCount][4];
};
static_assert(sizeof(ColorMapConstants) == 4096, "ColorMapConstants must be 4096 bytes");

ColorMapConstants fillColorMapConstants(ColorMap map);

// The sRGB transfer function's decoding, for one component in 0..1.
float linearFromSrgb(float value);
