#pragma once
// The viewer's frame, owned by the shell: the scene for the viewer's camera, settings, client
// size and geometry, then the user-interface frame on top, then presentation.

#include <vector>

#include "render/FramePasses.h"
#include "ui/UserRequest.h"

// The frame inputs of the viewer: flyCamera, renderSettings, clientWidth x clientHeight and
// viewerScene.
FrameInputs viewerFrameInputs();

// Draws one frame into the window's back buffer without presenting it: the scene through
// drawScene (render/KeptComposite.h), which runs renderPasses (clear, frame constants,
// background, tubes, resolve) only when the camera, the settings, the client size or the
// scene changed and otherwise shows the composite it kept; a requested screenshot once the scene
// is drawn whole (saveRequestedScreenshot, app/Screenshot.h); then the Dear ImGui frame (OpenGL 3
// and GLFW backends, NewFrame), drawToolBox, Render, a settings save Dear ImGui asked for
// (saveSettingsWhenAsked, ui/RecentFiles.h) and the backend's draw. The user interface is thus
// drawn every frame, at the rate of the copy rather than of the tubes. Returns what the user
// asked for in the tool box, for the shell to act on.
std::vector<UserRequest> drawFrame();

// drawFrame, then glfwSwapBuffers on mainWindow; returns drawFrame's requests.
std::vector<UserRequest> renderFrame();
