#include "render/ShaderCompiler.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#define ENABLE_HLSL
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <epoxy/gl.h>

#include "render/GlCheck.h"

namespace {

std::string shaderFolder;  // from startShaderCompiler to stopShaderCompiler

EShLanguage glslangStage(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Vertex: return EShLangVertex;
    case ShaderStage::Geometry: return EShLangGeometry;
    case ShaderStage::Pixel: return EShLangFragment;
    case ShaderStage::Compute: return EShLangCompute;
    }
    return EShLangVertex;
}

GLenum glStage(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Vertex: return GL_VERTEX_SHADER;
    case ShaderStage::Geometry: return GL_GEOMETRY_SHADER;
    case ShaderStage::Pixel: return GL_FRAGMENT_SHADER;
    case ShaderStage::Compute: return GL_COMPUTE_SHADER;
    }
    return GL_VERTEX_SHADER;
}

std::string readShaderSource(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string what = std::string(path) + ": cannot read the file";
    checkShader(file.good() || file.eof(), what.c_str(), "no such file or no permission to read it\n");
    return text.str();
}

constexpr EShMessages hlslMessages =
    static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl);

// Shaders and programs keep their logs alike; the two query functions say which kind `object` is.
std::string infoLog(GLuint object, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    getLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log;
}

}  // namespace

void checkShader(bool ok, const char* what, const char* log) {
    if (ok)
        return;
    std::fprintf(stderr, "%s:\n%s", what, log);
    std::exit(-1);
}

void startShaderCompiler(const std::string& folder) {
    shaderFolder = folder;
    glslang::InitializeProcess();
}

void stopShaderCompiler() {
    glslang::FinalizeProcess();
    shaderFolder.clear();
}

std::vector<uint32_t> compileShaderFile(const char* name, const char* entryPoint, ShaderStage stage) {
    std::string path = shaderFolder + "/" + name;
    std::string source = readShaderSource(path.c_str());
    const char* sourceText = source.c_str();
    const char* sourceName = path.c_str();
    EShLanguage language = glslangStage(stage);

    glslang::TShader shader(language);
    shader.setStringsWithLengthsAndNames(&sourceText, nullptr, &sourceName, 1);
    shader.setEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    // t registers follow the two u registers in the shared shader-storage binding space.
    shader.setShiftBinding(glslang::EResTexture, 2);

    std::string what = std::string(path) + " (" + entryPoint + ")";
    bool parsed = shader.parse(GetDefaultResources(), 100, false, hlslMessages);
    checkShader(parsed, what.c_str(), shader.getInfoLog());

    glslang::TProgram program;
    program.addShader(&shader);
    checkShader(program.link(hlslMessages) && program.mapIO(), what.c_str(), program.getInfoLog());

    std::vector<uint32_t> code;
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    // HLSL needs the optimizer's legalisation passes before a driver accepts the code.
    options.disableOptimizer = false;
    glslang::GlslangToSpv(*program.getIntermediate(language), code, &logger, &options);
    std::string messages = logger.getAllMessages();
    checkShader(!code.empty(), what.c_str(), messages.c_str());
    return code;
}

unsigned int createShaderProgram(const std::vector<uint32_t>& code, const char* entryPoint,
                                 ShaderStage stage, const char* label) {
    GLuint shader = glCreateShader(glStage(stage));
    glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V, code.data(),
                   static_cast<GLsizei>(code.size() * sizeof(uint32_t)));
    glSpecializeShader(shader, entryPoint, 0, nullptr, nullptr);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    checkShader(compiled == GL_TRUE, label, infoLog(shader, glGetShaderiv, glGetShaderInfoLog).c_str());

    GLuint program = glCreateProgram();
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDetachShader(program, shader);
    glDeleteShader(shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    checkShader(linked == GL_TRUE, label, infoLog(program, glGetProgramiv, glGetProgramInfoLog).c_str());
    labelGlObject(GL_PROGRAM, program, label);
    checkGl("Failed to create shader program\n");
    return program;
}
