// FrameConstants is written once (shaders/frameConstants.hlsli, which the graphics passes include);
// the other blocks and the k-buffer entry in each shader file that uses them. Here every compiled program is held
// against the C++ structs member by member, and the k-buffer entry and layer limit against each
// other across the three programs that address the k-buffer. Needs no GL context: the programs
// are only compiled.
//
// glslang's reflection names each block's members and their types. Their offsets come from the
// SPIR-V code the renderer hands to the GL: the reflection computes offsets by GLSL rules, while
// the code packs constant blocks by HLSL rules (padding7, a float2 after two floats, is at 0x188
// in the code, where GLSL rules would also put it, but a float3 after a float would move).

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#define ENABLE_HLSL
#include <glslang/Public/ShaderLang.h>
#include <gtest/gtest.h>

#include "render/FrameConstants.h"
#include "render/RenderSettings.h"
#include "render/RendererState.h"
#include "render/ShaderCompiler.h"

namespace {

struct Entry {
    const char* file;
    const char* entryPoint;
    ShaderStage stage;
};

// Every program the renderer makes that reads FrameConstants (the three vertex programs read
// no constants, and a block a program does not read is not in its code).
const Entry frameEntries[] = {
    {"shaders/tubeGeneration.hlsl", "GSMain", ShaderStage::Geometry},
    {"shaders/tubeGeneration.hlsl", "PSMain", ShaderStage::Pixel},
    {"shaders/background.hlsl", "PSMain", ShaderStage::Pixel},
    {"shaders/resolveShader.hlsl", "PSMain", ShaderStage::Pixel},
};
const Entry clearEntry = {"shaders/computeShader.hlsl", "main", ShaderStage::Compute};
// The programs that read or write the k-buffer.
const Entry kBufferEntries[] = {clearEntry, frameEntries[1], frameEntries[3]};

struct Placement {
    size_t offset;
    size_t bytes;
    bool operator==(const Placement& other) const { return offset == other.offset && bytes == other.bytes; }
};
using Layout = std::map<std::string, Placement>;

void PrintTo(const Placement& placement, std::ostream* out) {
    *out << "offset " << placement.offset << ", " << placement.bytes << " bytes";
}

#define MEMBER(Struct, name) {#name, {offsetof(Struct, name), sizeof(Struct::name)}}

const Layout frameConstantsLayout = {
    MEMBER(FrameConstants, view), MEMBER(FrameConstants, projection), MEMBER(FrameConstants, cameraPosition),
    MEMBER(FrameConstants, cameraForward), MEMBER(FrameConstants, backgroundColor),
    MEMBER(FrameConstants, gradientColor), MEMBER(FrameConstants, screenWidth), MEMBER(FrameConstants, screenHeight),
    MEMBER(FrameConstants, layerCount), MEMBER(FrameConstants, transparentBackground), MEMBER(FrameConstants, lightDirection),
    MEMBER(FrameConstants, padding1), MEMBER(FrameConstants, lightColor), MEMBER(FrameConstants, ambientColor),
    MEMBER(FrameConstants, materialCoefficients), MEMBER(FrameConstants, shininess), MEMBER(FrameConstants, minColor),
    MEMBER(FrameConstants, padding2), MEMBER(FrameConstants, maxColor), MEMBER(FrameConstants, padding3),
    MEMBER(FrameConstants, alphaLow), MEMBER(FrameConstants, alphaHigh), MEMBER(FrameConstants, pictureTop),
    MEMBER(FrameConstants, pictureHeight),
    MEMBER(FrameConstants, radiusLow), MEMBER(FrameConstants, radiusHigh), MEMBER(FrameConstants, kBufferOrigin),
    MEMBER(FrameConstants, billboardClipping), MEMBER(FrameConstants, billboardShading),
    MEMBER(FrameConstants, colorMode), MEMBER(FrameConstants, transparencyMode), MEMBER(FrameConstants, radiusMode),
    MEMBER(FrameConstants, invertAlpha), MEMBER(FrameConstants, invertRadius),
    MEMBER(FrameConstants, maxSegmentLength), MEMBER(FrameConstants, maxNeighbourLengthSum),
    MEMBER(FrameConstants, colorMap), MEMBER(FrameConstants, invertColorMap), MEMBER(FrameConstants, projectionHeight),
    MEMBER(FrameConstants, minPolylineLength), MEMBER(FrameConstants, maxPolylineLength),
    MEMBER(FrameConstants, padding7), MEMBER(FrameConstants, clipPlane0), MEMBER(FrameConstants, clipPlane1),
    MEMBER(FrameConstants, clipPlane2), MEMBER(FrameConstants, slabPlane), MEMBER(FrameConstants, clipPlaneCount),
    MEMBER(FrameConstants, slabEnabled), MEMBER(FrameConstants, slabHalfThickness), MEMBER(FrameConstants, padding8),
};

const Layout datasetConstantsLayout = {
    MEMBER(DatasetConstants, placementOffset), MEMBER(DatasetConstants, placementScale),
    MEMBER(DatasetConstants, dataScale), MEMBER(DatasetConstants, dataOffset),
    MEMBER(DatasetConstants, useStaticColor), MEMBER(DatasetConstants, datasetPadding0),
    MEMBER(DatasetConstants, staticColor), MEMBER(DatasetConstants, datasetPadding1),
};

const Layout computeConstantsLayout = {
    MEMBER(ComputeConstants, screenWidth), MEMBER(ComputeConstants, screenHeight),
    MEMBER(ComputeConstants, layerCount), MEMBER(ComputeConstants, padding),
};

// Bytes of a reflected scalar, vector or matrix type.
size_t bytesOf(int glType) {
    switch (glType) {
    case GL_FLOAT: case GL_INT: case GL_UNSIGNED_INT: return 4;
    case GL_FLOAT_VEC2: case GL_UNSIGNED_INT_VEC2: return 8;
    case GL_FLOAT_VEC3: case GL_UNSIGNED_INT_VEC3: return 12;
    case GL_FLOAT_VEC4: case GL_UNSIGNED_INT_VEC4: return 16;
    case GL_FLOAT_MAT4: return 64;
    }
    ADD_FAILURE() << "unexpected GL type 0x" << std::hex << glType;
    return 0;
}

// Offsets of the members of the struct type called structName in SPIR-V code, by member name.
std::map<std::string, size_t> spirvMemberOffsets(const std::vector<uint32_t>& code, const std::string& structName) {
    constexpr uint32_t opName = 5, opMemberName = 6, opMemberDecorate = 72, offsetDecoration = 35;
    const size_t headerWords = 5;
    std::map<uint32_t, std::string> typeNames;
    std::map<std::pair<uint32_t, uint32_t>, std::string> memberNames;
    std::map<std::pair<uint32_t, uint32_t>, size_t> memberOffsets;
    for (size_t at = headerWords; at < code.size();) {
        const uint32_t opcode = code[at] & 0xFFFF;
        const uint32_t words = code[at] >> 16;
        if (words == 0 || at + words > code.size())
            break;
        const uint32_t* operands = &code[at + 1];
        if (opcode == opName)
            typeNames[operands[0]] = reinterpret_cast<const char*>(&operands[1]);
        else if (opcode == opMemberName)
            memberNames[{operands[0], operands[1]}] = reinterpret_cast<const char*>(&operands[2]);
        else if (opcode == opMemberDecorate && operands[2] == offsetDecoration)
            memberOffsets[{operands[0], operands[1]}] = operands[3];
        at += words;
    }
    std::map<std::string, size_t> offsets;
    for (const auto& [member, offset] : memberOffsets) {
        if (typeNames[member.first] == structName)
            offsets[memberNames[member]] = offset;
    }
    return offsets;
}

// One entry point compiled as the renderer compiles it, and reflected with every member of every
// block.
class CompiledProgram {
public:
    explicit CompiledProgram(const Entry& entry) {
        Result result = compileShaderFile(entry.file, entry.entryPoint, entry.stage, code);
        if (result.ok())
            result = linkShaderFile(entry.file, entry.entryPoint, entry.stage, linked);
        EXPECT_TRUE(result.ok()) << result.failure;
        if (result.ok())
            linked.program->buildReflection(EShReflectionDefault | EShReflectionAllBlockVariables |
                                            EShReflectionSeparateBuffers);
    }

    // The members of the uniform block: their names and types from the reflection, their offsets
    // from the code. Empty when the program has no such block.
    Layout constantBlockLayout(const std::string& block) const {
        Layout layout;
        if (!linked.program)
            return layout;
        const std::map<std::string, size_t> offsets = spirvMemberOffsets(code, block);
        const int blockIndex = linked.program->getReflectionIndex(block.c_str());
        for (int i = 0; blockIndex >= 0 && i < linked.program->getNumUniformVariables(); ++i) {
            const glslang::TObjectReflection& member = linked.program->getUniform(i);
            if (member.index != blockIndex)
                continue;
            const auto offset = offsets.find(member.name);
            EXPECT_NE(offset, offsets.end()) << member.name << " has no offset in the code";
            if (offset != offsets.end())
                layout[member.name] = {offset->second, bytesOf(member.glDefineType)};
        }
        return layout;
    }

    // The k-buffer's element: member offsets from the code, the stride from the reflection.
    std::map<std::string, size_t> kBufferEntryOffsets(size_t& stride) const {
        stride = 0;
        for (int i = 0; linked.program && i < linked.program->getNumBufferVariables(); ++i) {
            const glslang::TObjectReflection& member = linked.program->getBufferVariable(i);
            if (member.name.rfind("kBuffer.", 0) == 0)
                stride = static_cast<size_t>(member.topLevelArrayStride);
        }
        return spirvMemberOffsets(code, "KBufferEntry");
    }

private:
    std::vector<uint32_t> code;
    LinkedShader linked;
};

// The bytes a block's members span, rounded up to whole 16-byte rows as a constant buffer is.
size_t blockBytes(const Layout& layout) {
    size_t end = 0;
    for (const auto& [name, placement] : layout)
        end = std::max(end, placement.offset + placement.bytes);
    return (end + 15) / 16 * 16;
}

class ShaderLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startShaderCompiler(); }
    static void TearDownTestSuite() { stopShaderCompiler(); }
};

std::string describe(const Entry& entry) { return std::string(entry.file) + " (" + entry.entryPoint + ")"; }

TEST_F(ShaderLayoutTest, EveryProgramsConstantBlockMatchesItsCppStruct) {
    struct Block {
        const char* name;
        const Layout& cppLayout;
        size_t cppBytes;
        std::vector<Entry> entries;
    };
    const Block blocks[] = {
        {"FrameConstants", frameConstantsLayout, sizeof(FrameConstants),
         std::vector<Entry>(std::begin(frameEntries), std::end(frameEntries))},
        {"ComputeConstants", computeConstantsLayout, sizeof(ComputeConstants), {clearEntry}},
        {"DatasetConstants", datasetConstantsLayout, sizeof(DatasetConstants),
         {{"shaders/tubeGeneration.hlsl", "VSMain", ShaderStage::Vertex}, frameEntries[0]}},
    };
    for (const Block& block : blocks) {
        for (const Entry& entry : block.entries) {
            SCOPED_TRACE(describe(entry));
            const Layout layout = CompiledProgram(entry).constantBlockLayout(block.name);
            EXPECT_EQ(layout, block.cppLayout);
            EXPECT_EQ(blockBytes(layout), block.cppBytes);
        }
    }
}

TEST_F(ShaderLayoutTest, TheKBufferEntryIsLaidOutAlikeInTheThreeProgramsThatUseIt) {
    const std::map<std::string, size_t> entryOffsets = {{"depth", 0}, {"color", 4}};
    for (const Entry& entry : kBufferEntries) {
        SCOPED_TRACE(describe(entry));
        size_t stride = 0;
        EXPECT_EQ(CompiledProgram(entry).kBufferEntryOffsets(stride), entryOffsets);
        EXPECT_EQ(stride, static_cast<size_t>(kBufferEntryBytes));
    }
}

// The shaders clamp layerCount to their own copy of the limit; the k-buffer is sized with the
// C++ one.
TEST_F(ShaderLayoutTest, TheShadersLayerLimitIsMaxLayerCount) {
    const std::regex declaration(R"(static\s+const\s+uint\s+maxLayers\s*=\s*(\d+)\s*;)");
    for (const Entry& entry : kBufferEntries) {
        SCOPED_TRACE(entry.file);
        std::ifstream file(entry.file);
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        std::smatch match;
        ASSERT_TRUE(std::regex_search(source, match, declaration));
        EXPECT_EQ(std::stoi(match[1].str()), maxLayerCount);
    }
}

}  // namespace
