// Placeholder until the GL renderer lands: the shell's calls exist, nothing is drawn.
#include "render/Renderer.h"

bool resourcesReady = false;

void createDeviceAndShaders(GLFWwindow*) {}
void releaseShaderPrograms() {}
void releaseDevice() {}
void createRenderResources() { resourcesReady = true; }
void releaseRenderResources() {}
void renderFrame() {}
