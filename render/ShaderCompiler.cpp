/*
 * Turns HLSL files into separable GL programs in two steps that meet in a vector of SPIR-V words.
 * The glslang step reads a file, parses it with its includes, links it and generates the code,
 * without calling GL. The GL step specializes those words into a shader and links a program around
 * it. A caller passes the same stage and entry point to both, and each step stops at its first
 * failure and returns it as a Result.
 */
#include "render/ShaderCompiler.h"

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

Result shaderFailure(const std::string& what, const char* log) {
    return Result{what + ":\n" + log};
}

Result readShaderSource(const char* path, std::string& source) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // A failed open sets only the fail bit, so good() and eof() are both false. An empty file
    // passes and gives an empty source.
    if (!file.good() && !file.eof())
        return shaderFailure(std::string(path) + ": cannot read the file", "no such file or no permission to read it\n");
    source = text.str();
    return Result{};
}

// Resolves #include "NAME" against the folder of the file that includes it, so that the shader
// files share their constant blocks wherever the folder is. Fails (the parse reports it) for a
// file that cannot be read.
class FolderIncluder : public glslang::TShader::Includer {
public:
    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t) override {
        std::string includer = includerName;
        size_t slash = includer.rfind('/');
        // Everything up to the last slash is kept: "a/b/main.hlsl" including "common.hlsl" gives
        // "a/b/common.hlsl", and an includer without a slash gives the bare header name.
        std::string path = (slash == std::string::npos ? std::string() : includer.substr(0, slash + 1)) + headerName;
        std::string* text = new std::string;
        if (!readShaderSource(path.c_str(), *text).ok()) {
            delete text;
            return nullptr;
        }
        // The result points into the string instead of copying it, so the string travels along as
        // user data and lives until releaseInclude deletes both.
        return new IncludeResult(path, text->data(), text->size(), text);
    }

    void releaseInclude(IncludeResult* result) override {
        if (result != nullptr) {
            delete static_cast<std::string*>(result->userData);
            delete result;
        }
    }
};

constexpr EShMessages hlslMessages =
    static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl);

// Shaders and programs keep their logs alike; the two query functions say which kind `object` is.
std::string infoLog(GLuint object, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the terminating null. Without a log it is 0 and one byte is still
    // allocated, so the result reads as an empty C string.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    getLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log;
}

}  // namespace

// Defined here because destroying the unique_ptr members needs the complete glslang types, which
// the header only declares.
LinkedShader::LinkedShader() = default;
LinkedShader::~LinkedShader() = default;

void startShaderCompiler() { glslang::InitializeProcess(); }

void stopShaderCompiler() { glslang::FinalizeProcess(); }

Result linkShaderFile(const char* path, const char* entryPoint, ShaderStage stage, LinkedShader& linked) {
    std::string source;
    Result read = readShaderSource(path, source);
    if (!read.ok())
        return read;
    const char* sourceText = source.c_str();
    const char* sourceName = path;
    EShLanguage language = glslangStage(stage);

    // When linked is reused, the old program goes first, because it holds a pointer to the shader
    // that the next line replaces.
    linked.program.reset();
    linked.shader = std::make_unique<glslang::TShader>(language);
    glslang::TShader& shader = *linked.shader;
    // Null lengths mean a null-terminated source. The name given here is what FolderIncluder
    // receives as the includer of the file's own includes.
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
    FolderIncluder includer;
    if (!shader.parse(GetDefaultResources(), 100, false, hlslMessages, includer))
        return shaderFailure(what, shader.getInfoLog());

    auto program = std::make_unique<glslang::TProgram>();
    program->addShader(&shader);
    // mapIO applies the register shift and the automatic bindings and locations set above, so it
    // must follow the link and precede code generation.
    if (!program->link(hlslMessages) || !program->mapIO())
        return shaderFailure(what, program->getInfoLog());
    linked.program = std::move(program);
    return Result{};
}

Result compileShaderFile(const char* path, const char* entryPoint, ShaderStage stage,
                         std::vector<uint32_t>& code) {
    LinkedShader linked;
    Result result = linkShaderFile(path, entryPoint, stage, linked);
    if (!result.ok())
        return result;
    // Emptied only after a successful link, so a failed one leaves the caller's vector as it was.
    // The empty() test below then sees this run's output alone.
    code.clear();
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    // HLSL needs the optimizer's legalisation passes before a driver accepts the code.
    options.disableOptimizer = false;
    glslang::GlslangToSpv(*linked.program->getIntermediate(glslangStage(stage)), code, &logger, &options);
    if (code.empty())
        return shaderFailure(std::string(path) + " (" + entryPoint + ")", logger.getAllMessages().c_str());
    return Result{};
}

Result createShaderProgram(const std::vector<uint32_t>& code, const char* entryPoint, ShaderStage stage,
                           const char* label, unsigned int& program) {
    program = 0;
    GLuint shader = glCreateShader(glStage(stage));
    glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V, code.data(),
                   static_cast<GLsizei>(code.size() * sizeof(uint32_t)));
    // For SPIR-V this call does the compile step, so the compile status is meaningful only after
    // it.
    glSpecializeShader(shader, entryPoint, 0, nullptr, nullptr);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        Result failure = shaderFailure(label, infoLog(shader, glGetShaderiv, glGetShaderInfoLog).c_str());
        glDeleteShader(shader);
        return failure;
    }

    GLuint linkedProgram = glCreateProgram();
    // Takes effect at link time, so it must precede glLinkProgram.
    glProgramParameteri(linkedProgram, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(linkedProgram, shader);
    glLinkProgram(linkedProgram);
    // Once detached, the shader is freed by the delete at once, and the program keeps its linked
    // code. Doing this before the status check covers both outcomes.
    glDetachShader(linkedProgram, shader);
    glDeleteShader(shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(linkedProgram, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        Result failure = shaderFailure(label, infoLog(linkedProgram, glGetProgramiv, glGetProgramInfoLog).c_str());
        glDeleteProgram(linkedProgram);
        return failure;
    }
    labelGlObject(GL_PROGRAM, linkedProgram, label);
    // The caller's program is set only past this last check, so it stays 0 on each failure path.
    Result result = checkGl("Failed to create shader program\n");
    if (!result.ok()) {
        glDeleteProgram(linkedProgram);
        return result;
    }
    program = linkedProgram;
    return result;
}
