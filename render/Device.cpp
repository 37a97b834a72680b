// Device and the eight shader programs.

#include <vector>

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "render/GlCheck.h"
#include "render/LineGeometryUpload.h"
#include "render/OffscreenTarget.h"
#include "render/Renderer.h"
#include "render/RendererState.h"
#include "render/ShaderCompiler.h"

RendererState renderer;

namespace {

// One stage of a pass: where its code comes from and which program of the renderer it becomes.
struct ProgramSource {
    const char* file;
    const char* entryPoint;
    ShaderStage stage;
    const char* label;
    GLuint RendererState::*program;
};

const ProgramSource programSources[] = {
    {"shaders/tubeGeneration.hlsl", "VSMain", ShaderStage::Vertex, "tubeVertexShader", &RendererState::tubeVertexShader},
    {"shaders/tubeGeneration.hlsl", "GSMain", ShaderStage::Geometry, "tubeGeometryShader",
     &RendererState::tubeGeometryShader},
    {"shaders/tubeGeneration.hlsl", "PSMain", ShaderStage::Pixel, "tubePixelShader", &RendererState::tubePixelShader},
    {"shaders/computeShader.hlsl", "main", ShaderStage::Compute, "clearComputeShader",
     &RendererState::clearComputeShader},
    {"shaders/background.hlsl", "VSMain", ShaderStage::Vertex, "backgroundVertexShader",
     &RendererState::backgroundVertexShader},
    {"shaders/background.hlsl", "PSMain", ShaderStage::Pixel, "backgroundPixelShader",
     &RendererState::backgroundPixelShader},
    {"shaders/resolveShader.hlsl", "VSMain", ShaderStage::Vertex, "resolveVertexShader",
     &RendererState::resolveVertexShader},
    {"shaders/resolveShader.hlsl", "PSMain", ShaderStage::Pixel, "resolvePixelShader",
     &RendererState::resolvePixelShader},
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

// The SPIR-V code is needed only until the GL has made the program.
Result createProgram(const ProgramSource& source) {
    std::vector<uint32_t> code;
    Result result = compileShaderFile(source.file, source.entryPoint, source.stage, code);
    if (!result.ok())
        return result;
    return createShaderProgram(code, source.entryPoint, source.stage, source.label, renderer.*source.program);
}

Result createPrograms() {
    startShaderCompiler();
    Result result;
    for (const ProgramSource& source : programSources) {
        result = createProgram(source);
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
    releaseLineGeometry();
    glDeleteProgramPipelines(1, &renderer.programPipeline);
    renderer.programPipeline = 0;
    glDeleteVertexArrays(1, &renderer.emptyVertexArray);
    renderer.emptyVertexArray = 0;
}
