#pragma once
// The viewer's frame, owned by the shell: the renderer's passes for the viewer's camera,
// settings, client size and geometry, then the user-interface frame on top, then presentation.

#include "render/FramePasses.h"

// The frame inputs of the viewer: flyCamera, renderSettings, clientWidth x clientHeight,
// currentDataset and geometryState.
FrameInputs viewerFrameInputs();

// Draws and presents one frame, in this order: renderPasses (clear, frame constants, background,
// tubes, resolve); a requested screenshot (saveRequestedScreenshot, app/Screenshot.h); the Dear ImGui frame (OpenGL 3 and GLFW backends, NewFrame), drawToolBox,
// Render and the backend's draw; glfwSwapBuffers on mainWindow. A file confirmed in the tool box
// is requested inside drawToolBox and loads in the background.
void renderFrame();
