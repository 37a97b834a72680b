#pragma once
// Compiles the HLSL shader files to SPIR-V with glslang and makes GL programs from the result.
// Bindings (register -> GL binding): b0 -> uniform block 0, u0 / u1 -> shader storage 0 / 1,
// t0 -> shader storage 2. Vertex inputs get locations in declaration order; the stages of one
// pass meet by location, so they share their interface structs.
//
// Failures come back as a Result whose message is "<what>:\n<log>": what names the file and
// entry point (or the program's label), log is the compiler's, linker's or GL's text.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Result.h"

namespace glslang {
class TShader;
class TProgram;
}  // namespace glslang

enum class ShaderStage { Vertex, Geometry, Pixel, Compute };

// Starts and ends the compiler's process-wide state; linkShaderFile and compileShaderFile run
// between the two.
void startShaderCompiler();
void stopShaderCompiler();

// One entry point of an HLSL file, parsed and linked by glslang with the settings above. The
// program refers to the shader, so both live together; program is empty until a link succeeded.
struct LinkedShader {
    LinkedShader();
    ~LinkedShader();
    std::unique_ptr<glslang::TShader> shader;
    std::unique_ptr<glslang::TProgram> program;
};

// Reads the HLSL file at path (relative to the working directory; the renderer's files are in the
// folder render/ShaderFolder.h finds), parses the entry point for the stage and links it into
// linked (whose program can then be reflected). Fails on a missing or unreadable file and on
// compiler or linker errors.
Result linkShaderFile(const char* path, const char* entryPoint, ShaderStage stage, LinkedShader& linked);

// linkShaderFile, then the SPIR-V code of the entry point into code. Fails as linkShaderFile
// does, or with the SPIR-V generator's messages when it produces no code.
Result compileShaderFile(const char* path, const char* entryPoint, ShaderStage stage,
                         std::vector<uint32_t>& code);

// Makes a separable GL program of the stage from the SPIR-V code and its entry point, labelled
// with label, and stores it in program. Fails (with the GL's log, and program left at 0) when the
// GL refuses it. The caller owns the program.
Result createShaderProgram(const std::vector<uint32_t>& code, const char* entryPoint, ShaderStage stage,
                           const char* label, unsigned int& program);
