#pragma once
// Supersampled pictures filtered down to their size. GL-free.

#include <cstdint>
#include <vector>

enum class DownsampleFilter { Box, Lanczos };

// rgba (width x height sRGB-encoded RGBA, 4 bytes per pixel, top row first, alpha unpremultiplied
// as readBackBuffer and PNG have it) reduced by factor (at least 1; width and height multiples
// of it) to width / factor x height / factor. The filter works in linear light on colour weighted
// by alpha, so that a transparent background does not bleed into the tubes' edges: Box averages
// each factor x factor block, Lanczos weighs a radius of three output pixels with the Lanczos-3
// kernel (sharper, clamped to the range of the channel). Factor 1 returns rgba unchanged.
std::vector<uint8_t> downsamplePicture(const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                                       int32_t factor, DownsampleFilter filter);
