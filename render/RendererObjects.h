#pragma once
// The renderer's GL objects, shared by the files of render/ (the shell and the tools use
// Renderer.h and the other public headers instead). A GL name is 0 and a code list is empty
// while its object does not exist.

#include <cstdint>
#include <vector>

#include <epoxy/gl.h>

struct GLFWwindow;

// Device (createDeviceAndShaders .. releaseDevice).
extern GLFWwindow* presentWindow;     // the window whose back buffer is presented
extern GLuint backBufferFramebuffer;  // framebuffer the passes draw into: 0 is the window's
extern GLuint programPipeline;        // the stages of each pass are set on it before the pass
extern GLuint emptyVertexArray;       // bound for the draws that read no vertex buffer

// Compiled code (SPIR-V) and the separable programs made from it.
extern std::vector<uint32_t> tubeVertexCode, tubeGeometryCode, tubePixelCode;
extern std::vector<uint32_t> clearComputeCode;
extern std::vector<uint32_t> backgroundVertexCode, backgroundPixelCode;
extern std::vector<uint32_t> resolveVertexCode, resolvePixelCode;
extern GLuint tubeVertexShader, tubeGeometryShader, tubePixelShader;
extern GLuint clearComputeShader;
extern GLuint backgroundVertexShader, backgroundPixelShader;
extern GLuint resolveVertexShader, resolvePixelShader;

// Shader-storage bindings of the k-buffer (registers u0, u1 and t0 of the shader files).
constexpr GLuint kBufferClearBinding = 0;
constexpr GLuint kBufferInsertBinding = 1;
constexpr GLuint kBufferResolveBinding = 2;
// Uniform-block binding of FrameConstants and ComputeConstants (register b0).
constexpr GLuint constantBlockBinding = 0;

// Pipeline states: plain records, applied when a pass binds them.
struct DepthStencilState {
    bool depthTest = false;
    GLboolean depthWrite = GL_FALSE;
    GLenum depthCompare = GL_LESS;
};

struct BlendState {
    bool blendEnabled = false;
    GLenum sourceColor = GL_ONE, destinationColor = GL_ZERO, colorOperation = GL_FUNC_ADD;
    GLenum sourceAlpha = GL_ONE, destinationAlpha = GL_ZERO, alphaOperation = GL_FUNC_ADD;
};

struct RasterizerState {
    GLenum fillMode = GL_FILL;
    bool cullEnabled = false;
    GLenum frontFace = GL_CCW;
    bool depthClipEnabled = true;
    bool scissorEnabled = false;
};

// Size-dependent resources (createRenderResources .. releaseRenderResources).
extern GLuint kBuffer;             // 0 while the client area is empty
extern GLsizeiptr kBufferSize;     // bytes: width x height x 16 layers x 8 bytes
extern GLuint depthTexture;        // 0 while the client area is empty
extern DepthStencilState resolveDepthState, tubeDepthState;
extern BlendState alphaBlendState;
extern RasterizerState rasterizerState;
extern GLuint frameConstantBuffer;    // 384 bytes
extern GLuint computeConstantBuffer;  // 16 bytes

void bindDepthStencilState(const DepthStencilState& state);
void bindBlendState(const BlendState& state);
void bindRasterizerState(const RasterizerState& state);
