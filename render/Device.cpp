// Device, presentation and the eight shader programs.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "render/GlCheck.h"
#include "render/LineGeometryUpload.h"
#include "render/OffscreenTarget.h"
#include "render/Renderer.h"
#include "render/RendererObjects.h"
#include "render/ShaderCompiler.h"
#include "render/ShaderFolder.h"

GLFWwindow* presentWindow = nullptr;
GLuint backBufferFramebuffer = 0;
GLuint programPipeline = 0;
GLuint emptyVertexArray = 0;

std::vector<uint32_t> tubeVertexCode, tubeGeometryCode, tubePixelCode;
std::vector<uint32_t> clearComputeCode;
std::vector<uint32_t> backgroundVertexCode, backgroundPixelCode;
std::vector<uint32_t> resolveVertexCode, resolvePixelCode;
GLuint tubeVertexShader = 0, tubeGeometryShader = 0, tubePixelShader = 0;
GLuint clearComputeShader = 0;
GLuint backgroundVertexShader = 0, backgroundPixelShader = 0;
GLuint resolveVertexShader = 0, resolvePixelShader = 0;

namespace {

const char* const tubeFile = "tubeGeneration.hlsl";
const char* const clearFile = "computeShader.hlsl";
const char* const backgroundFile = "background.hlsl";
const char* const resolveFile = "resolveShader.hlsl";

std::string requireShaderFolder() {
    ShaderFolderSearch search = findShaderFolder(shaderFolderPlaces(executablePath()),
                                                 {tubeFile, clearFile, backgroundFile, resolveFile});
    checkShader(!search.folder.empty(), "No folder holds the shader files; tried", search.failure.c_str());
    return search.folder;
}

void requireShaderCapableContext() {
    bool capable = epoxy_gl_version() >= 46 ||
                   (epoxy_gl_version() >= 45 && epoxy_has_gl_extension("GL_ARB_gl_spirv"));
    if (capable)
        return;
    std::fputs("OpenGL 4.5 with SPIR-V shaders is not available\n", stderr);
    std::exit(-1);
}

// The shader files are written for Direct3D's conventions: clip-space depth 0..1, the first
// pixel row at the top, clockwise front faces, and an all-ones index that cuts a strip.
void adoptDirect3DConventions() {
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    // The back buffer holds sRGB; shader outputs are linear.
    glEnable(GL_FRAMEBUFFER_SRGB);
}

void requireWindowBackBuffer() {
    if (glCheckNamedFramebufferStatus(0, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return;
    std::fputs("Could not obtain backbuffer from swapchain", stderr);
    std::exit(-1);
}

void compileTubePrograms() {
    tubeVertexCode = compileShaderFile(tubeFile, "VSMain", ShaderStage::Vertex);
    tubeGeometryCode = compileShaderFile(tubeFile, "GSMain", ShaderStage::Geometry);
    tubePixelCode = compileShaderFile(tubeFile, "PSMain", ShaderStage::Pixel);
    tubeVertexShader = createShaderProgram(tubeVertexCode, "VSMain", ShaderStage::Vertex, "tubeVertexShader");
    tubeGeometryShader =
        createShaderProgram(tubeGeometryCode, "GSMain", ShaderStage::Geometry, "tubeGeometryShader");
    tubePixelShader = createShaderProgram(tubePixelCode, "PSMain", ShaderStage::Pixel, "tubePixelShader");
}

void compileClearProgram() {
    clearComputeCode = compileShaderFile(clearFile, "main", ShaderStage::Compute);
    clearComputeShader = createShaderProgram(clearComputeCode, "main", ShaderStage::Compute, "clearComputeShader");
}

void compileBackgroundPrograms() {
    backgroundVertexCode = compileShaderFile(backgroundFile, "VSMain", ShaderStage::Vertex);
    backgroundPixelCode = compileShaderFile(backgroundFile, "PSMain", ShaderStage::Pixel);
    backgroundVertexShader =
        createShaderProgram(backgroundVertexCode, "VSMain", ShaderStage::Vertex, "backgroundVertexShader");
    backgroundPixelShader =
        createShaderProgram(backgroundPixelCode, "PSMain", ShaderStage::Pixel, "backgroundPixelShader");
}

void compileResolvePrograms() {
    resolveVertexCode = compileShaderFile(resolveFile, "VSMain", ShaderStage::Vertex);
    resolvePixelCode = compileShaderFile(resolveFile, "PSMain", ShaderStage::Pixel);
    resolveVertexShader =
        createShaderProgram(resolveVertexCode, "VSMain", ShaderStage::Vertex, "resolveVertexShader");
    resolvePixelShader = createShaderProgram(resolvePixelCode, "PSMain", ShaderStage::Pixel, "resolvePixelShader");
}

void releaseProgram(GLuint& program) {
    glDeleteProgram(program);
    program = 0;
}

void releaseCode(std::vector<uint32_t>& code) {
    code.clear();
    code.shrink_to_fit();
}

}  // namespace

void createDeviceAndShaders(GLFWwindow* window) {
    presentWindow = window;
    glfwMakeContextCurrent(window);
    requireShaderCapableContext();
    glfwSwapInterval(0);
    adoptDirect3DConventions();
    requireWindowBackBuffer();
    backBufferFramebuffer = 0;

    glCreateProgramPipelines(1, &programPipeline);
    labelGlObject(GL_PROGRAM_PIPELINE, programPipeline, "programPipeline");
    glCreateVertexArrays(1, &emptyVertexArray);
    labelGlObject(GL_VERTEX_ARRAY, emptyVertexArray, "emptyVertexArray");
    checkGl("Failed to create device\n");

    startShaderCompiler(requireShaderFolder());
    compileTubePrograms();
    compileClearProgram();
    compileBackgroundPrograms();
    compileResolvePrograms();
    stopShaderCompiler();
}

void releaseShaderPrograms() {
    releaseCode(clearComputeCode);
    releaseProgram(clearComputeShader);
    releaseProgram(tubeVertexShader);
    releaseProgram(tubeGeometryShader);
    releaseProgram(tubePixelShader);
    releaseCode(tubeVertexCode);
    releaseCode(tubeGeometryCode);
    releaseCode(tubePixelCode);
    releaseProgram(resolveVertexShader);
    releaseProgram(resolvePixelShader);
    releaseCode(resolveVertexCode);
    releaseCode(resolvePixelCode);
    releaseProgram(backgroundVertexShader);
    releaseProgram(backgroundPixelShader);
    releaseCode(backgroundVertexCode);
    releaseCode(backgroundPixelCode);
}

void releaseDevice() {
    presentWindow = nullptr;
    releaseOffscreenBackBuffer();
    releaseLineGeometry();
    glDeleteProgramPipelines(1, &programPipeline);
    programPipeline = 0;
    glDeleteVertexArrays(1, &emptyVertexArray);
    emptyVertexArray = 0;
}
