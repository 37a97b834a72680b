// Device and the eight shader programs.

#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "render/GlCheck.h"
#include "render/LineGeometryUpload.h"
#include "render/OffscreenTarget.h"
#include "render/Renderer.h"
#include "render/RendererState.h"
#include "render/ShaderCompiler.h"
#include "render/ShaderFolder.h"

RendererState renderer;

namespace {

const char* const tubeFile = "tubeGeneration.hlsl";
const char* const clearFile = "computeShader.hlsl";
const char* const backgroundFile = "background.hlsl";
const char* const resolveFile = "resolveShader.hlsl";
const char* const frameConstantsFile = "frameConstants.hlsli";  // included by the graphics passes

// One stage of a pass: where its code comes from and which program of the renderer it becomes.
struct ProgramSource {
    const char* file;
    const char* entryPoint;
    ShaderStage stage;
    const char* label;
    GLuint RendererState::*program;
};

// The files are looked for together (findShaders); a program names its file within that folder.
const ProgramSource programSources[] = {
    {tubeFile, "VSMain", ShaderStage::Vertex, "tubeVertexShader", &RendererState::tubeVertexShader},
    {tubeFile, "GSMain", ShaderStage::Geometry, "tubeGeometryShader", &RendererState::tubeGeometryShader},
    {tubeFile, "PSMain", ShaderStage::Pixel, "tubePixelShader", &RendererState::tubePixelShader},
    {clearFile, "main", ShaderStage::Compute, "clearComputeShader", &RendererState::clearComputeShader},
    {backgroundFile, "VSMain", ShaderStage::Vertex, "backgroundVertexShader", &RendererState::backgroundVertexShader},
    {backgroundFile, "PSMain", ShaderStage::Pixel, "backgroundPixelShader", &RendererState::backgroundPixelShader},
    {resolveFile, "VSMain", ShaderStage::Vertex, "resolveVertexShader", &RendererState::resolveVertexShader},
    {resolveFile, "PSMain", ShaderStage::Pixel, "resolvePixelShader", &RendererState::resolvePixelShader},
};

Result requireShaderCapableContext() {
    bool capable = epoxy_gl_version() >= 46 ||
                   (epoxy_gl_version() >= 45 && epoxy_has_gl_extension("GL_ARB_gl_spirv"));
    return capable ? Result{} : Result{"OpenGL 4.5 with SPIR-V shaders is not available\n"};
}

// The shader files are written for Direct3D's conventions: clip-space depth 0..1, the first
// pixel row at the top, clockwise front faces, and an all-ones index that cuts a strip.
void adoptDirect3DConventions() {
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    // The back buffer holds sRGB; shader outputs are linear.
    glEnable(GL_FRAMEBUFFER_SRGB);
}

Result requireWindowBackBuffer() {
    bool complete = glCheckNamedFramebufferStatus(0, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return complete ? Result{} : Result{"Could not obtain backbuffer from swapchain"};
}

Result createDeviceObjects() {
    renderer.backBufferFramebuffer = 0;
    glCreateProgramPipelines(1, &renderer.programPipeline);
    labelGlObject(GL_PROGRAM_PIPELINE, renderer.programPipeline, "programPipeline");
    glCreateVertexArrays(1, &renderer.emptyVertexArray);
    labelGlObject(GL_VERTEX_ARRAY, renderer.emptyVertexArray, "emptyVertexArray");
    return checkGl("Failed to create device\n");
}

// The first folder that holds all four files, so that the programs never mix two versions.
Result findShaders(std::string& folder) {
    ShaderFolderSearch search = findShaderFolder(shaderFolderPlaces(executablePath()),
                                                 {tubeFile, clearFile, backgroundFile, resolveFile, frameConstantsFile});
    folder = search.folder;
    return folder.empty() ? Result{"No folder holds the shader files; tried:\n" + search.failure} : Result{};
}

// The SPIR-V code is needed only until the GL has made the program.
Result createProgram(const std::string& folder, const ProgramSource& source) {
    std::vector<uint32_t> code;
    std::string path = folder + "/" + source.file;
    Result result = compileShaderFile(path.c_str(), source.entryPoint, source.stage, code);
    if (!result.ok())
        return result;
    return createShaderProgram(code, source.entryPoint, source.stage, source.label, renderer.*source.program);
}

Result createPrograms() {
    std::string folder;
    Result result = findShaders(folder);
    if (!result.ok())
        return result;
    startShaderCompiler();
    for (const ProgramSource& source : programSources) {
        result = createProgram(folder, source);
        if (!result.ok())
            break;
    }
    stopShaderCompiler();
    return result;
}

}  // namespace

Result createDeviceAndShaders(GLFWwindow* window) {
    glfwMakeContextCurrent(window);
    Result result = requireShaderCapableContext();
    if (!result.ok())
        return result;
    glfwSwapInterval(0);
    adoptDirect3DConventions();
    result = requireWindowBackBuffer();
    if (result.ok())
        result = createDeviceObjects();
    if (result.ok())
        result = createPrograms();
    return result;
}

void releaseShaderPrograms() {
    for (const ProgramSource& source : programSources) {
        glDeleteProgram(renderer.*source.program);
        renderer.*source.program = 0;
    }
}

void releaseDevice() {
    releaseOffscreenBackBuffer();
    glDeleteProgramPipelines(1, &renderer.programPipeline);
    renderer.programPipeline = 0;
    glDeleteVertexArrays(1, &renderer.emptyVertexArray);
    renderer.emptyVertexArray = 0;
}
