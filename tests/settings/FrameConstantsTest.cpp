/*
 * Checks the bytes of the constant blocks filled from a camera, the settings, the frame size and
 * the scene's lengths, mostly by byte offset so that the struct's member names cannot hide a
 * misplaced value. Small helpers turn a block into 32-bit words or read single floats and rows of
 * four from it. One test compares the whole block, padding included, and the others vary one input
 * at a time: picture tiles, mapping modes, light, frame size and clipping planes. Some tests read
 * the program-wide renderSettings and rely on nothing having changed it; those that need other
 * values fill a local RenderSettings. The rest cover the initial settings, the stepping of the
 * slab and the small compute block.
 */
#include "render/FrameConstants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The block is compared in 32-bit words, the size of each float and unsigned member.
constexpr size_t frameWords = sizeof(FrameConstants) / 4;

// The bit pattern lets floats and unsigned values share one array of expected words. It is also
// stricter than comparing floats: 0.0f and -0.0f differ here. memcpy reads the bits without
// breaking the aliasing rules.
uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// bytes must be a multiple of 4, because all of them are copied into bytes / 4 words.
std::vector<uint32_t> wordsOf(const void* block, size_t bytes) {
    std::vector<uint32_t> words(bytes / 4);
    std::memcpy(words.data(), block, bytes);
    return words;
}

// offset counts bytes from the start of the block, as the shader's layout does, not floats.
float floatAt(const FrameConstants& constants, size_t offset) {
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&constants) + offset, 4);
    return value;
}

// Checks one 16-byte row, with offset naming its first byte. EXPECT_FLOAT_EQ allows a few units in
// the last place, so rows that come out of arithmetic can be given as decimal literals. Use it for
// float lanes only: a small unsigned value read as a float is a tiny number close to 0.
void expectRow(const FrameConstants& constants, size_t offset, const float (&expected)[4]) {
    for (size_t lane = 0; lane < 4; ++lane) {
        EXPECT_FLOAT_EQ(floatAt(constants, offset + 4 * lane), expected[lane])
            << "offset 0x" << std::hex << offset + 4 * lane;
    }
}

// Every setting differs from its initial value and from every other field, so that a value
// landing at the wrong offset shows up.
RenderSettings distinctSettings() {
    RenderSettings settings;
    settings.backgroundColor[0] = 0.11f;
    settings.backgroundColor[1] = 0.12f;
    settings.backgroundColor[2] = 0.13f;
    settings.backgroundGradient = 0.14f;
    settings.billboardClipping = false;
    settings.billboardShading = true;
    settings.layerCount = 13;
    settings.colorMode = MappingMode::LengthDependent;
    // The colour mode is not Static, so this value must not reach the block; the row at 0x110 has
    // to show minColor's 0.21 instead. staticAlpha and staticRadius below are set for the same
    // reason.
    settings.tubeColor[0] = 0.91f;
    settings.minColor[0] = 0.21f;
    settings.minColor[1] = 0.22f;
    settings.minColor[2] = 0.23f;
    settings.maxColor[0] = 0.31f;
    settings.maxColor[1] = 0.32f;
    settings.maxColor[2] = 0.33f;
    settings.transparencyMode = MappingMode::DataDependent;
    settings.staticAlpha = 0.92f;
    settings.alphaBounds[0] = 0.41f;
    settings.alphaBounds[1] = 0.42f;
    settings.invertAlpha = true;
    settings.radiusMode = MappingMode::CurvatureDependent;
    settings.staticRadius = 0.93f;
    settings.radiusBounds[0] = 0.51f;
    settings.radiusBounds[1] = 0.52f;
    settings.invertRadius = false;
    settings.ambientColor[0] = 0.61f;
    settings.ambientColor[1] = 0.62f;
    settings.ambientColor[2] = 0.63f;
    settings.ambientColor[3] = 0.64f;
    // Neither 0 nor 1, so a light row that was left unscaled would differ from the expected one.
    settings.lightIntensity = 2.0f;
    settings.lightColor[0] = 0.71f;
    settings.lightColor[1] = 0.72f;
    settings.lightColor[2] = 0.73f;
    settings.lightColor[3] = 0.74f;
    settings.lightDirection[0] = 0.81f;
    settings.lightDirection[1] = 0.82f;
    settings.lightDirection[2] = 0.83f;
    settings.materialCoefficients[0] = 0.84f;
    settings.materialCoefficients[1] = 0.85f;
    settings.materialCoefficients[2] = 0.86f;
    settings.shininess = 17.0f;
    settings.colorMap = ColorMap::Cividis;
    settings.invertColorMap = true;
    return settings;
}

FlyCamera cameraWithNumberedRows() {
    FlyCamera camera;
    // Row 2, for example, holds 9 to 12 in the view matrix and -9 to -12 in the projection, so a
    // transposed matrix, a swapped row or an exchange of the two matrices changes the words.
    for (int row = 0; row < 4; ++row) {
        float base = static_cast<float>(row * 4);
        camera.viewTransposed[row] = {base + 1, base + 2, base + 3, base + 4};
        camera.projectionTransposed[row] = {-base - 1, -base - 2, -base - 3, -base - 4};
    }
    camera.position = {5.5f, 6.5f, 7.5f, 1.0f};
    // A unit vector (0.36 + 0.64 = 1), so distances along it are true depths; the clipping plane
    // test depends on that.
    camera.forward = {0.6f, 0.0f, 0.8f, 0.0f};
    return camera;
}

TEST(FrameConstants, BytesMatchTheShaderLayout) {
    FrameConstants constants =
        fillFrameConstants(cameraWithNumberedRows(), distinctSettings(), 1280, 720,
                           SceneLengths{0.125f, 0.25f, 0.375f, 4.5f});

    // Built by offset, independently of the struct's field names; every word not set is 0.
    std::vector<uint32_t> expected(frameWords, 0u);
    // offset is the lambda's own copy and moves on by 4 bytes per value, so one call can fill
    // several rows or stop in the middle of one.
    auto putFloats = [&](size_t offset, std::initializer_list<float> values) {
        for (float value : values) {
            expected[offset / 4] = floatBits(value);
            offset += 4;
        }
    };
    auto putUints = [&](size_t offset, std::initializer_list<uint32_t> values) {
        for (uint32_t value : values) {
            expected[offset / 4] = value;
            offset += 4;
        }
    };
    putFloats(0x000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    putFloats(0x040, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16});
    putFloats(0x080, {5.5f, 6.5f, 7.5f, 1.0f});
    putFloats(0x090, {0.6f, 0.0f, 0.8f, 0.0f});
    putFloats(0x0A0, {0.11f, 0.12f, 0.13f, 0.14f});
    // This colour does not come from distinctSettings; the initial settings test expects the same
    // one.
    putFloats(0x0B0, {64.0f / 255.0f, 224.0f / 255.0f, 208.0f / 255.0f, 1.0f});
    // The layer count is stored as a float, 13.0f. The fourth word stays 0 because no transparent
    // background was asked for.
    putFloats(0x0C0, {1280.0f, 720.0f, 13.0f});
    putFloats(0x0D0, {0.81f, 0.82f, 0.83f});
    // The intensity of 2 scales the fourth lane too, while the ambient row after it is stored
    // unscaled.
    putFloats(0x0E0, {0.71f * 2.0f, 0.72f * 2.0f, 0.73f * 2.0f, 0.74f * 2.0f});
    putFloats(0x0F0, {0.61f, 0.62f, 0.63f, 0.64f});
    putFloats(0x100, {0.84f, 0.85f, 0.86f, 17.0f});
    putFloats(0x110, {0.21f, 0.22f, 0.23f});
    putFloats(0x120, {0.31f, 0.32f, 0.33f});
    // No PictureLayout is passed, so the frame counts as the whole picture: 0 rows above it and
    // its own height of 720.
    putFloats(0x130, {0.41f, 0.42f, 0.0f, 720.0f});
    putFloats(0x140, {0.51f, 0.52f});
    // In order: clipping off, shading on, colour by length (2), transparency by data (1), radius
    // by curvature (3), alpha inverted, radius not inverted.
    putUints(0x150, {0, 1, 2, 1, 3, 1, 0});
    // 0x150 plus seven words of 4 bytes is 0x16C, so the first two scene lengths follow the
    // switches without a gap. The other two lengths are at 0x180, after the colour map and the
    // projection height.
    putFloats(0x16C, {0.125f, 0.25f});
    putUints(0x174, {uint32_t(ColorMap::Cividis), 1});
    putFloats(0x17C, {720.0f});  // the projection spans the frame's rows
    putFloats(0x180, {0.375f, 4.5f});

    std::vector<uint32_t> actual = wordsOf(&constants, sizeof(constants));
    // EXPECT_EQ carries on after a mismatch, so one run lists every wrong offset. A shifted member
    // shows as a series of neighbouring offsets.
    for (size_t word = 0; word < frameWords; ++word) {
        EXPECT_EQ(actual[word], expected[word]) << "offset 0x" << std::hex << word * 4;
    }
}

// A tile of a larger picture: the rows above it and the picture's height place the background
// gradient; without background the resolve writes coverage.
TEST(FrameConstants, PictureLayoutGoesIntoItsLanes) {
    PictureLayout tile;
    tile.top = 512;
    tile.height = 1500;
    tile.transparentBackground = true;
    const FrameConstants constants = fillFrameConstants(FlyCamera(), renderSettings, 256, 256, SceneLengths{}, tile);
    const std::vector<uint32_t> words = wordsOf(&constants, sizeof(constants));
    // The flag is an unsigned 1, not the bits of 1.0f, although the three lanes before it are
    // floats.
    EXPECT_EQ(words[0x0CC / 4], 1u);
    EXPECT_EQ(words[0x138 / 4], floatBits(512.0f));
    EXPECT_EQ(words[0x13C / 4], floatBits(1500.0f));
    EXPECT_EQ(words[0x0C0 / 4], floatBits(256.0f)) << "the frame's own size stays the tile's";
}

// A tile drawn in the whole picture's pixel grid: the k-buffer starts at the tile's corner and
// half a pixel is measured against the picture's rows; any other frame keeps its own.
TEST(FrameConstants, PictureGridPlacesTheKBufferAndTheProjectionHeight) {
    PictureLayout tile;
    tile.left = 1024;
    tile.top = 512;
    tile.width = 2000;
    tile.height = 1500;
    for (const bool inGrid : {true, false}) {
        // The tile's corner and height stay set in both passes, so the zeros and the 256 expected
        // without the grid show that the flag decides, not missing values.
        tile.tubesInPictureGrid = inGrid;
        const FrameConstants constants =
            fillFrameConstants(FlyCamera(), renderSettings, 512, 256, SceneLengths{}, tile);
        const std::vector<uint32_t> words = wordsOf(&constants, sizeof(constants));
        EXPECT_EQ(words[0x148 / 4], floatBits(inGrid ? 1024.0f : 0.0f)) << inGrid;
        EXPECT_EQ(words[0x14C / 4], floatBits(inGrid ? 512.0f : 0.0f)) << inGrid;
        EXPECT_EQ(words[0x17C / 4], floatBits(inGrid ? 1500.0f : 256.0f)) << inGrid;
    }
}

// The program's one settings instance, untouched by any test here.
TEST(FrameConstants, InitialSettingsGiveTheDocumentedRows) {
    FrameConstants constants =
        fillFrameConstants(FlyCamera(), renderSettings, 1024, 768, SceneLengths{});

    // The fourth lane is the strength of the background gradient, which shares the row with the
    // background colour.
    expectRow(constants, 0x0A0, {1.0f, 1.0f, 1.0f, 0.2f});
    expectRow(constants, 0x0B0, {0.2509804f, 0.8784314f, 0.8156863f, 1.0f});
    expectRow(constants, 0x0C0, {1024.0f, 768.0f, 8.0f, 0.0f});
    expectRow(constants, 0x0D0, {-0.7f, -0.6f, -0.3f, 0.0f});
    expectRow(constants, 0x0E0, {1.0f, 1.0f, 1.0f, 1.0f});
    expectRow(constants, 0x0F0, {0.05f, 0.05f, 0.05f, 1.0f});
    expectRow(constants, 0x100, {0.5f, 1.0f, 0.5f, 32.0f});
    // With the colour mode Static this row holds the tube colour, not minColor, whose initial
    // value is checked on the settings in the next test.
    expectRow(constants, 0x110, {0.2549020f, 0.4117647f, 0.8823529f, 0.0f});
    // The frame is the whole picture: no rows above it, its own height.
    expectRow(constants, 0x130, {0.5f, 0.8f, 0.0f, 768.0f});
    // The low radius is the static one and the high radius the upper bound; the two zeros are the
    // k-buffer's origin for a frame that is not a tile in a picture grid.
    expectRow(constants, 0x140, {0.001f, 0.002f, 0.0f, 0.0f});
    // Switches on, every mode Static, no inversion; the empty dataset's lengths are 0.
    const uint32_t switchesAndModes[] = {1, 1, 0, 0, 0, 0, 0};
    // These members are unsigned, so they are compared as words and not through expectRow.
    const std::vector<uint32_t> words = wordsOf(&constants, sizeof(constants));
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(words[0x150 / 4 + i], switchesAndModes[i])
            << "offset 0x" << std::hex << 0x150 + 4 * i;
    }
    EXPECT_EQ(constants.maxSegmentLength, 0.0f);
    EXPECT_EQ(constants.maxNeighbourLengthSum, 0.0f);
}

TEST(RenderSettings, InitialValuesOutsideTheBlock) {
    const RenderSettings& settings = renderSettings;
    EXPECT_TRUE(settings.mainPassEnabled);
    EXPECT_TRUE(settings.resolveEnabled);
    // An absolute tolerance, because the literal is rounded to seven decimals: 1/255 is
    // 0.00392157, which is further from 0.0039216 than EXPECT_FLOAT_EQ allows.
    EXPECT_NEAR(settings.minColor[0], 0.0039216f, 1e-7f);
    EXPECT_FLOAT_EQ(settings.minColor[1], 0.6627451f);
    EXPECT_FLOAT_EQ(settings.minColor[2], 0.2f);
    EXPECT_FLOAT_EQ(settings.maxColor[0], 1.0f);
    EXPECT_FLOAT_EQ(settings.maxColor[1], 0.0f);
    EXPECT_FLOAT_EQ(settings.maxColor[2], 0.0f);
    // The names are looked up by the enum's integer value, so the array has to keep the enum's
    // order.
    EXPECT_STREQ(mappingModeNames[static_cast<int>(MappingMode::Static)], "Static");
    EXPECT_STREQ(mappingModeNames[static_cast<int>(MappingMode::DataDependent)], "Data dependent");
    EXPECT_STREQ(mappingModeNames[static_cast<int>(MappingMode::LengthDependent)],
                 "Length dependent");
    EXPECT_STREQ(mappingModeNames[static_cast<int>(MappingMode::CurvatureDependent)],
                 "Curvature dependent");
}

// GoogleTest does not accept spaces in the names of parameterized tests, so mappingModeNames, with
// entries such as "Data dependent", cannot serve here. This array must follow the enum's order as
// well.
std::string modeTestName(const testing::TestParamInfo<MappingMode>& info) {
    const char* const names[] = {"Static", "DataDependent", "LengthDependent",
                                 "CurvatureDependent"};
    return names[static_cast<int>(info.param)];
}

// The fixture holds no state; TEST_P needs a class that supplies the parameter.
class ModeSelection : public testing::TestWithParam<MappingMode> {};

// Leaving Static changes only the low member of each pair; the high member is the bound in every
// mode, and the mode lands in the block as its integer value.
TEST_P(ModeSelection, PicksStaticOrBoundValues) {
    MappingMode mode = GetParam();
    bool isStatic = mode == MappingMode::Static;
    RenderSettings settings;
    // All three modes are set alike, so one parameter covers colour, transparency and radius
    // together.
    settings.colorMode = mode;
    settings.transparencyMode = mode;
    settings.radiusMode = mode;
    settings.tubeColor[0] = 0.1f;
    settings.minColor[0] = 0.2f;
    settings.maxColor[0] = 0.3f;
    settings.staticAlpha = 0.4f;
    settings.alphaBounds[0] = 0.25f;
    settings.alphaBounds[1] = 0.75f;
    settings.staticRadius = 0.005f;
    settings.radiusBounds[0] = 0.003f;
    settings.radiusBounds[1] = 0.009f;

    FrameConstants constants = fillFrameConstants(FlyCamera(), settings, 8, 8, SceneLengths{});

    // Exact comparison works because the chosen setting is expected to arrive unchanged, without
    // arithmetic on the way.
    EXPECT_EQ(constants.minColor[0], isStatic ? 0.1f : 0.2f);
    // In Static mode the high colour is not checked.
    if (!isStatic) {
        EXPECT_EQ(constants.maxColor[0], 0.3f);
    }
    EXPECT_EQ(constants.alphaLow, isStatic ? 0.4f : 0.25f);
    EXPECT_EQ(constants.alphaHigh, 0.75f);
    EXPECT_EQ(constants.radiusLow, isStatic ? 0.005f : 0.003f);
    EXPECT_EQ(constants.radiusHigh, 0.009f);
    uint32_t value = static_cast<uint32_t>(mode);
    EXPECT_EQ(constants.colorMode, value);
    EXPECT_EQ(constants.transparencyMode, value);
    EXPECT_EQ(constants.radiusMode, value);
}

INSTANTIATE_TEST_SUITE_P(AllModes, ModeSelection,
                         testing::Values(MappingMode::Static, MappingMode::DataDependent,
                                         MappingMode::LengthDependent,
                                         MappingMode::CurvatureDependent),
                         modeTestName);

TEST(FrameConstants, LightIntensityScalesTheWholeLightRow) {
    RenderSettings settings;
    settings.lightColor[0] = 0.5f;
    settings.lightColor[3] = 0.8f;

    // At intensity 0 the fourth lane must become 0 as well, although lightColor[3] is 0.8.
    settings.lightIntensity = 0.0f;
    FrameConstants dark = fillFrameConstants(FlyCamera(), settings, 8, 8, SceneLengths{});
    expectRow(dark, 0x0E0, {0.0f, 0.0f, 0.0f, 0.0f});

    settings.lightIntensity = 3.0f;
    FrameConstants bright = fillFrameConstants(FlyCamera(), settings, 8, 8, SceneLengths{});
    // 0.5 * 3 = 1.5 and 0.8 * 3 = 2.4; the two middle lanes keep their initial 1 and give 3.
    expectRow(bright, 0x0E0, {1.5f, 3.0f, 3.0f, 2.4f});
}

TEST(FrameConstants, ClientSizeIsReadAtEveryFill) {
    const RenderSettings settings;
    // Both fills use the same settings, so only the size arguments can account for the difference.
    FrameConstants before = fillFrameConstants(FlyCamera(), settings, 1024, 768, SceneLengths{});
    FrameConstants after = fillFrameConstants(FlyCamera(), settings, 1920, 1017, SceneLengths{});
    EXPECT_EQ(before.screenWidth, 1024.0f);
    EXPECT_EQ(before.screenHeight, 768.0f);
    EXPECT_EQ(after.screenWidth, 1920.0f);
    EXPECT_EQ(after.screenHeight, 1017.0f);
}

// Signed distance past a plane row at offset: positive where the plane takes the point away.
float pastPlane(const FrameConstants& constants, size_t offset, const float (&point)[3]) {
    // The row holds the plane's normal and then its constant d, so the result is normal · point +
    // d. It is a distance in the common frame as long as the normal has unit length.
    return floatAt(constants, offset) * point[0] + floatAt(constants, offset + 4) * point[1] +
           floatAt(constants, offset + 8) * point[2] + floatAt(constants, offset + 12);
}

// Planes placed in the scene's own units (here millimetres from 100 to 200 on every axis, the
// common frame's unit cube) land in the common frame: the planes that are on fill the first
// rows, in order; the slab's plane and half thickness beside them.
TEST(FrameConstants, ClippingPlanesAndSlabGoIntoTheirLanesInTheCommonFrame) {
    SceneUnits millimetres;
    // A position p maps to p * 0.01 - 1, so 100 becomes 0 and 200 becomes 1.
    millimetres.scale = 0.01;
    for (int axis = 0; axis < 3; ++axis) {
        millimetres.offset[axis] = -1.0;
        millimetres.low[axis] = 100.0;
        millimetres.high[axis] = 200.0;
    }
    RenderSettings settings;
    settings.clip0Enabled = false;
    // The plane is off but has a position, so it would show in the first row if its switch were
    // ignored.
    settings.clip0Position = 110.0f;
    settings.clip1Enabled = true;
    settings.clip1Axis = ClipAxis::Y;
    settings.clip1Position = 150.0f;
    settings.clip2Enabled = true;
    settings.clip2Axis = ClipAxis::X;
    settings.clip2Position = 125.0f;
    settings.clip2Flip = true;
    settings.slabEnabled = true;
    settings.slabAxis = ClipAxis::Camera;
    settings.slabPosition = 30.0f;
    settings.slabThickness = 10.0f;
    const FlyCamera camera = cameraWithNumberedRows();  // at (5.5, 6.5, 7.5) looking along (0.6, 0, 0.8)
    const FrameConstants constants =
        fillFrameConstants(camera, settings, 8, 8, SceneLengths{}, PictureLayout{}, millimetres);

    // 150 mm maps to 150 * 0.01 - 1 = 0.5, and y - 0.5 is positive beyond the plane. Plane 0 is
    // off, so plane 1 moves up into the first row.
    expectRow(constants, 0x190, {0.0f, 1.0f, 0.0f, -0.5f});   // y <= 150 mm
    // 125 mm maps to 0.25. The flip negates the whole row, x - 0.25 becoming -x + 0.25, so the
    // side with the smaller x is taken away.
    expectRow(constants, 0x1A0, {-1.0f, 0.0f, 0.0f, 0.25f});  // x >= 125 mm
    // A row with no plane stays zero.
    expectRow(constants, 0x1B0, {0.0f, 0.0f, 0.0f, 0.0f});
    const std::vector<uint32_t> words = wordsOf(&constants, sizeof(constants));
    EXPECT_EQ(words[0x1D0 / 4], 2u) << "two planes on";
    EXPECT_EQ(words[0x1D4 / 4], 1u) << "the slab on";
    // A thickness is a length, so only the scale applies and not the offset: 10 * 0.01 / 2 = 0.05.
    EXPECT_FLOAT_EQ(floatAt(constants, 0x1D8), 0.05f) << "half of 10 mm";
    EXPECT_EQ(words[0x1DC / 4], 0u);
    // The slab's plane lies 30 mm (0.3) in front of the camera, facing it.
    const float atDepth[3] = {5.5f + 0.6f * 0.3f, 6.5f, 7.5f + 0.8f * 0.3f};
    // A depth is likewise only scaled, 30 * 0.01 = 0.3, and the point is the camera's position
    // plus 0.3 times its forward vector. The tolerance is absolute because the terms, several
    // units in size, cancel to nearly 0.
    EXPECT_NEAR(pastPlane(constants, 0x1C0, atDepth), 0.0f, 1e-5f);

    // A camera clipping plane keeps what lies beyond its depth, and flipped what lies before it.
    settings.clip0Enabled = true;
    settings.clip0Axis = ClipAxis::Camera;
    settings.clip0Position = 30.0f;
    // The two points lie at depths of 20 mm and 40 mm, on either side of the plane at 30 mm.
    const float nearer[3] = {5.5f + 0.6f * 0.2f, 6.5f, 7.5f + 0.8f * 0.2f};
    const float farther[3] = {5.5f + 0.6f * 0.4f, 6.5f, 7.5f + 0.8f * 0.4f};
    for (bool flip : {false, true}) {
        settings.clip0Flip = flip;
        const FrameConstants camerawise =
            fillFrameConstants(camera, settings, 8, 8, SceneLengths{}, PictureLayout{}, millimetres);
        // Plane 0 is on now and takes the first row, so the checks below read 0x190, where plane 1
        // was before.
        EXPECT_EQ(camerawise.clipPlaneCount, 3u);
        // Unflipped, the nearer point is about 0.1 past the plane and is cut; flipping reverses
        // the sign for both points.
        EXPECT_EQ(pastPlane(camerawise, 0x190, nearer) > 0.0f, !flip) << "flip " << flip;
        EXPECT_EQ(pastPlane(camerawise, 0x190, farther) > 0.0f, flip) << "flip " << flip;
    }
}

// moveSlab: forward along its axis by half its thickness, back the same; a slab of thickness 0
// by a two-hundredth of the scene.
TEST(RenderSettings, MoveSlabStepsByHalfItsThicknessOrAPartOfTheScene) {
    SceneUnits units;
    units.high[0] = 200.0;
    RenderSettings settings;
    settings.slabPosition = 50.0f;
    settings.slabThickness = 8.0f;
    // Half of 8 is 4, so one step goes from 50 to 54, and three steps back subtract 12, giving 42.
    moveSlab(settings, units, 1);
    EXPECT_FLOAT_EQ(settings.slabPosition, 54.0f);
    moveSlab(settings, units, -3);
    EXPECT_FLOAT_EQ(settings.slabPosition, 42.0f);
    settings.slabThickness = 0.0f;
    // Without a thickness, half of it would be 0 and the slab would never move. The scene's extent
    // of 200 gives a step of 200 / 200 = 1 instead.
    moveSlab(settings, units, 1);
    EXPECT_FLOAT_EQ(settings.slabPosition, 43.0f);
}

TEST(ComputeConstants, BytesHoldSizeLayersAndZero) {
    ComputeConstants constants = fillComputeConstants(1366, 705, 16);
    // The layer count is a float here as well, and the fourth word is padding that has to be 0.
    std::vector<uint32_t> expected = {floatBits(1366.0f), floatBits(705.0f), floatBits(16.0f), 0u};
    EXPECT_EQ(wordsOf(&constants, sizeof(constants)), expected);
}

}  // namespace
