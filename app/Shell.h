#pragma once
// The application shell: start-up, main loop, window events and shutdown of the viewer.
// Everything runs on the thread that calls runViewer.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "render/Scene.h"
#include "ui/UserMessages.h"
#include "ui/UserRequest.h"

struct GLFWwindow;

extern GLFWwindow* mainWindow;  // from startUp until shutDown, else nullptr
extern std::chrono::steady_clock::time_point frameStart;  // when the current frame's timing began
extern float frameTimeMs;  // duration of the last frame in milliseconds

// The viewer's datasets, drawn by every frame and read by the tool box; changed only by the
// load path (finishDataLoad, app/DataLoad.h) and by act. Cleared by shutDown.
extern Scene viewerScene;
// What the viewer tells its user; the tool box shows it.
extern UserMessages userMessages;

// The whole program: startUp, then an AddFile request for each of startFiles, in order,
// runMainLoop, shutDown. Returns the exit code, 0.
int runViewer(const std::vector<std::string>& startFiles = {});

// In this order: the window (platform/Window.h), the mouse in absolute mode and the key-state
// reader, the Dear ImGui context (keyboard and gamepad navigation,
// dark style, the recent files, browser folder and render settings kept in imgui.ini:
// ui/RecentFiles.h, read here, before the first frame; the saved render settings it skipped
// become one SavedSettings message),
// createDeviceAndShaders, the Dear ImGui GLFW and OpenGL 3 backends, createRenderResources, the
// GPU worker (app/GpuWorker.h) with its shared context, then the wiring
// of the user interface: the file browser's title "Open Line-Data File" and its type filters. Installs the window
// callbacks, which run only while events are processed; every dropped file becomes an AddFile
// request. A failed step ends the process through endOnFailure.
void startUp();

// Sets frameStart, then until the window is asked to close: processes every pending event,
// then runs one frame. A close request seen while processing events ends the loop before the
// next frame.
void runMainLoop();

// Puts a requested mouse mode into effect, then handles every pending window event, then applies
// the last framebuffer size among them with resizeClientArea: however many sizes the window
// reported, the resources follow once per frame. A size the k-buffer has no room for is applied
// only once the worker of app/KBufferGrowth.h has made a larger one (a refusal is reported as
// resizeClientArea reports it and gives the size up); until then the frames go on at the old size. Each event goes
// to Dear ImGui first, then to the mouse, then to the close and size handling. A key press also
// goes to shortcutRequest (a held slab key too), and what it asks for to act. Dear
// ImGui's GLFW backend keeps no event for itself (it reads its input when the next UI frame
// starts), so every event reaches the mouse: holding the right button over a UI window turns the
// camera as well.
void processPendingEvents();

// What the viewer's keyboard shortcuts ask for, for a key pressed with the modifier bits mods
// (GLFW key and modifier codes): F FrameScene, Home ResetView, F12 SaveScreenshot, PageUp
// MoveSlabForward and PageDown MoveSlabBack (these two also while the key is held). Nothing while
// a text field of the user interface has the keyboard (its WantTextInput), while Ctrl, Alt or
// Super is held, and for any other key.
std::optional<UserRequest> shortcutRequest(int key, int mods);

// Carries out what the user asked for, the one place where the tool box's and the shortcuts'
// requests change the viewer: LoadFile and AddFile clear the load messages and go to
// requestDataLoad (Replace, Add); ChooseValue reads the dataset's file again with the chosen
// values (Reread); the other dataset requests go to viewerScene, and a removal has the
// GPU worker (app/GpuWorker.h) free the removed buffers at once; SaveScreenshot to
// requestScreenshot (app/Screenshot.h); FrameScene frames the visible datasets' bounds
// (frameScene); ResetView flyCamera.resetPose; both leave the camera to the user from then on
// (see runFrame); ResetSettings returns renderSettings to its defaults; CancelLoad
// cancelDataLoads; DismissMessage userMessages.dismiss.
void act(const UserRequest& request);

// flyCamera.frameBox with the bounds of viewerScene's visible datasets in the common frame, fitted
// into the part of the view right of the tool box (toolBoxRightEdge); does nothing while no
// visible dataset has vertices.
void frameScene();

// One frame: frameTimeMs from the steady clock since frameStart, a fresh frameStart,
// flyCamera.update with the time in seconds, renderFrame (app/Frame.h), act on what the user
// asked for in it, then finishDataLoad, so that a finished load is added between two frames and
// drawn from the next one; the buffers of the datasets a finished load replaced are freed as a
// removal's are. A load that changed the scene frames it (frameScene) while the camera stands where
// the viewer put it (at start-up or by such a framing): once the user has moved it with keys or
// mouse (or it was placed otherwise), framed it (F) or reset it (Home), loads leave it alone until
// the next start-up.
void runFrame();

// The resize path for a new framebuffer size. Ignored until resourcesReady. A zero width or
// height (a minimised window) changes nothing. Otherwise resizeRenderResources makes the
// size-dependent resources fit (render/Renderer.h) and setClientArea takes the size. When the GL
// refuses them (out of graphics memory) the client size and the resources stay as they were, the
// viewer goes on, and the tool box says so ("Not enough graphics memory for W x H: the picture
// stays at w x h (...)", a GraphicsMemory message) until a later size works or the user
// dismisses it. The default framebuffer follows the window on its own.
void resizeClientArea(int width, int height);

// In this order: endDataLoads (a running load is cancelled and its worker waited for),
// endKBufferGrowth, stopGpuWorker, viewerScene cleared, releaseRenderResources,
// releaseShaderPrograms, the Dear ImGui OpenGL 3 and GLFW backends, the settings file
// (saveSettingsFile, ui/RecentFiles.h), the Dear ImGui context, releaseDevice; then the input
// readers and the window.
void shutDown();

// The viewer cannot go on without what failed to be created: writes message to the standard error
// stream as it is and ends the process with exit code -1.
[[noreturn]] void endOnFailure(const std::string& message);
// endOnFailure with the result's message when it failed; nothing otherwise.
void requireSuccess(const Result& result);
