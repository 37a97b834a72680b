/*
 * Shrinks a supersampled picture by a whole factor, with a box or a Lanczos filter. Both follow
 * the same path: linearPixel decodes each source pixel to premultiplied linear light, accumulate
 * adds it up by weight, and storePixel undoes the premultiplication and encodes the sum. The box
 * filter visits each block once; the Lanczos filter runs along rows and then columns with weights
 * computed beforehand.
 */
#include "render/PictureFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Colour in linear light premultiplied by alpha, and alpha; the form in which pixels are mixed.
struct LinearPixel {
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

// The sRGB curve: a straight line near black, a power above it. encodeSrgb is its inverse, with
// the threshold 0.04045 / 12.92, about 0.0031308.
float decodeSrgb(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

// Clamped first, so the rounded result fits a byte. Linear 0.5 gives 0.7354 and is stored as 188,
// not 128.
uint8_t encodeSrgb(float linear) {
    linear = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::lround(encoded * 255.0f));
}

// There are only 256 possible inputs, so the costly power is computed once for each, on first use.
const std::array<float, 256>& srgbToLinearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int code = 0; code < 256; ++code)
            values[code] = decodeSrgb(code / 255.0f);
        return values;
    }();
    return table;
}

LinearPixel linearPixel(const uint8_t* rgba) {
    const auto& linear = srgbToLinearTable();
    // Alpha is a coverage and already linear, so it does not go through the table.
    const float alpha = rgba[3] / 255.0f;
    return {linear[rgba[0]] * alpha, linear[rgba[1]] * alpha, linear[rgba[2]] * alpha, alpha};
}

// The Lanczos kernel's negative lobes can ring past the range: alpha and colour are clamped to it.
void storePixel(const LinearPixel& pixel, uint8_t* rgba) {
    const float alpha = std::clamp(pixel.alpha, 0.0f, 1.0f);
    // Dividing by alpha restores the plain colour; a fully transparent pixel has none and is
    // stored as black. One opaque white pixel among three transparent ones in a 2 x 2 block sums
    // to 0.25 in every channel: colour 0.25 * 4 = 1 gives 255, alpha gives 64.
    const float unpremultiply = alpha > 0.0f ? 1.0f / alpha : 0.0f;
    rgba[0] = encodeSrgb(pixel.red * unpremultiply);
    rgba[1] = encodeSrgb(pixel.green * unpremultiply);
    rgba[2] = encodeSrgb(pixel.blue * unpremultiply);
    rgba[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
}

void accumulate(LinearPixel& sum, const LinearPixel& pixel, float weight) {
    sum.red += pixel.red * weight;
    sum.green += pixel.green * weight;
    sum.blue += pixel.blue * weight;
    sum.alpha += pixel.alpha * weight;
}

// Relies on width and height being multiples of factor; otherwise the integer division would drop
// the columns and rows left over.
std::vector<uint8_t> boxDownsample(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t factor) {
    const int32_t outWidth = width / factor, outHeight = height / factor;
    std::vector<uint8_t> result(size_t(outWidth) * outHeight * 4);
    // Every pixel of a block counts equally: 0.25 each for factor 2.
    const float weight = 1.0f / float(factor * factor);
    for (int32_t y = 0; y < outHeight; ++y) {
        for (int32_t x = 0; x < outWidth; ++x) {
            LinearPixel sum;
            for (int32_t sy = y * factor; sy < (y + 1) * factor; ++sy) {
                for (int32_t sx = x * factor; sx < (x + 1) * factor; ++sx)
                    accumulate(sum, linearPixel(&rgba[(size_t(sy) * width + sx) * 4]), weight);
            }
            storePixel(sum, &result[(size_t(y) * outWidth + x) * 4]);
        }
    }
    return result;
}

// The kernel's radius in output pixels; lanczosTaps scales it by factor to get source pixels.
constexpr int lanczosLobes = 3;

float lanczos(double x) {
    // The formula below would be 0 / 0 here; its limit is 1.
    if (x == 0.0)
        return 1.0f;
    if (std::fabs(x) >= lanczosLobes)
        return 0.0f;
    const double pix = 3.14159265358979323846 * x;
    return static_cast<float>(lanczosLobes * std::sin(pix) * std::sin(pix / lanczosLobes) / (pix * pix));
}

// The source samples and normalised weights of one output position along one axis.
struct FilterTaps {
    // May be negative near the left or top edge; the loops that read the samples clamp the index,
    // not this value.
    int32_t first = 0;
    std::vector<float> weights;
};

// Taps for every output position of an axis of outSize: centred on the output pixel's centre in
// source pixels, clamped at the picture's edges (an edge pixel repeats).
std::vector<FilterTaps> lanczosTaps(int32_t outSize, int32_t factor) {
    std::vector<FilterTaps> taps(static_cast<size_t>(outSize));
    const int32_t reach = lanczosLobes * factor;
    for (int32_t out = 0; out < outSize; ++out) {
        // For factor 2, output 0 has its centre at 1.0, the border between source pixels 0 and 1.
        // The 12 taps run from -5 to 6, at distances from -2.75 to 2.75 output pixels.
        const double centre = (out + 0.5) * factor;
        FilterTaps& tap = taps[size_t(out)];
        tap.first = int32_t(std::floor(centre)) - reach;
        float total = 0.0f;
        for (int32_t source = tap.first; source < tap.first + 2 * reach; ++source) {
            tap.weights.push_back(lanczos((source + 0.5 - centre) / factor));
            total += tap.weights.back();
        }
        // The sampled weights add up to roughly factor, not 1. Dividing by their sum keeps an even
        // area at its own brightness.
        for (float& weight : tap.weights)
            weight /= total;
    }
    return taps;
}

// The kernel is separable, so two one-dimensional passes do the work of a square one: for factor
// 2, 24 + 12 weighted samples per output pixel instead of 144.
std::vector<uint8_t> lanczosDownsample(const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                                       int32_t factor) {
    const int32_t outWidth = width / factor, outHeight = height / factor;
    const std::vector<FilterTaps> columns = lanczosTaps(outWidth, factor), rows = lanczosTaps(outHeight, factor);
    // Horizontal pass into height x outWidth linear pixels, then the vertical one.
    std::vector<LinearPixel> narrowed(size_t(outWidth) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < outWidth; ++x) {
            const FilterTaps& tap = columns[size_t(x)];
            LinearPixel sum;
            for (size_t i = 0; i < tap.weights.size(); ++i) {
                const int32_t sx = std::clamp(tap.first + int32_t(i), 0, width - 1);
                accumulate(sum, linearPixel(&rgba[(size_t(y) * width + sx) * 4]), tap.weights[i]);
            }
            narrowed[size_t(y) * outWidth + x] = sum;
        }
    }
    std::vector<uint8_t> result(size_t(outWidth) * outHeight * 4);
    for (int32_t y = 0; y < outHeight; ++y) {
        const FilterTaps& tap = rows[size_t(y)];
        for (int32_t x = 0; x < outWidth; ++x) {
            LinearPixel sum;
            for (size_t i = 0; i < tap.weights.size(); ++i) {
                // Repeats the edge row, so the weights still add up to 1 there and the border does
                // not darken or fade.
                const int32_t sy = std::clamp(tap.first + int32_t(i), 0, height - 1);
                accumulate(sum, narrowed[size_t(sy) * outWidth + x], tap.weights[i]);
            }
            storePixel(sum, &result[(size_t(y) * outWidth + x) * 4]);
        }
    }
    return result;
}

}  // namespace

std::vector<uint8_t> downsamplePicture(const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                                       int32_t factor, DownsampleFilter filter) {
    // Also keeps a zero or negative factor away from the divisions in both filters.
    if (factor <= 1)
        return rgba;
    return filter == DownsampleFilter::Box ? boxDownsample(rgba, width, height, factor)
                                           : lanczosDownsample(rgba, width, height, factor);
}
