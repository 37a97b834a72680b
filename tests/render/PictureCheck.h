#pragma once
// Pictures for tests of PNG files: noise that compresses badly (so that its file is large), and
// the check that a file on disk decodes to exactly such a picture.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

// width x height RGBA pixels of noise, the same for the same seed.
inline std::vector<uint8_t> noisePixels(int width, int height, uint32_t seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& value : rgba) {
        state = state * 1664525u + 1013904223u;
        value = static_cast<uint8_t>(state >> 24);
    }
    return rgba;
}

// Expects path to be a complete PNG file of the RGB channels of rgba (width x height pixels).
inline void expectPngOf(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int width, int height) {
    int decodedWidth = 0;
    int decodedHeight = 0;
    int channels = 0;
    unsigned char* rgb = stbi_load(path.c_str(), &decodedWidth, &decodedHeight, &channels, 3);
    ASSERT_NE(rgb, nullptr) << path << ": " << stbi_failure_reason();
    EXPECT_EQ(decodedWidth, width) << path;
    EXPECT_EQ(decodedHeight, height) << path;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    size_t differing = 0;
    for (size_t pixel = 0; decodedWidth == width && decodedHeight == height && pixel < pixels; ++pixel) {
        for (size_t channel = 0; channel < 3; ++channel) {
            differing += rgb[pixel * 3 + channel] != rgba[pixel * 4 + channel] ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0u) << path;
    stbi_image_free(rgb);
}
