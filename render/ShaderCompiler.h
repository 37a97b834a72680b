#pragma once
// Compiles the HLSL shader files to SPIR-V with glslang and makes GL programs from the result.
// Bindings (register -> GL binding): b0 -> uniform block 0, u0 / u1 -> shader storage 0 / 1,
// t0 -> shader storage 2. Vertex inputs get locations in declaration order; the stages of one
// pass meet by location, so they share their interface structs.

#include <cstdint>
#include <string>
#include <vector>

enum class ShaderStage { Vertex, Geometry, Pixel, Compute };

// Starts and ends the compiler's process-wide state; compileShaderFile runs between the two.
// folder holds the shader files (render/ShaderFolder.h finds it).
void startShaderCompiler(const std::string& folder);
void stopShaderCompiler();

// Reads the HLSL file called name in the folder given to startShaderCompiler and compiles the
// entry point for the stage. On failure (a missing or unreadable file, compiler or linker errors)
// writes the compiler's text, which names the file as folder/name, to the standard error stream
// and ends the process with exit code -1.
std::vector<uint32_t> compileShaderFile(const char* name, const char* entryPoint, ShaderStage stage);

// Makes a separable GL program of the stage from the SPIR-V code and its entry point, labelled
// with label. Ends the process with exit code -1 (and the GL's log on the standard error stream)
// when the GL refuses it. The caller owns the program.
unsigned int createShaderProgram(const std::vector<uint32_t>& code, const char* entryPoint,
                                 ShaderStage stage, const char* label);

// Ends the process with exit code -1 after writing "<what>:\n<log>" to the standard error stream
// when ok is false.
void checkShader(bool ok, const char* what, const char* log);
