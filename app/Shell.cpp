#include "app/Shell.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <epoxy/gl.h>  // before GLFW, which would otherwise bring the system GL header
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "app/DataLoad.h"
#include "app/GpuWorker.h"
#include "app/KBufferGrowth.h"
#include "app/PolylineFilter.h"
#include "app/PictureRecording.h"
#include "data/BackgroundLoad.h"
#include "formats/LineDataFile.h"
#include "app/Frame.h"
#include "app/Screenshot.h"
#include "camera/FlyCamera.h"
#include "platform/ClientArea.h"
#include "platform/KeyStateGlfw.h"
#include "platform/Mouse.h"
#include "platform/MouseGlfw.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/RenderSettings.h"
#include "ui/FileBrowser.h"
#include "ui/RecentFiles.h"
#include "ui/ToolBox.h"

GLFWwindow* mainWindow = nullptr;
std::chrono::steady_clock::time_point frameStart;
float frameTimeMs = 0.0f;
Scene viewerScene;
UserMessages userMessages;

namespace {

std::unique_ptr<Mouse> mouse;

// Where the viewer itself last put the camera: the start pose, or the framing of a finished load.
// Until the user places the camera, each finished load frames the scene; the user places it by
// moving it (keys, mouse), framing it (F) or resetting it (Home). A camera whose pose is no longer
// the one kept here was moved.
struct ViewerPlacedCamera {
    bool userPlaced = false;
    Float4 position = FlyCamera::startPosition;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float framedBeside = -1.0f;  // the tool box edge a load's framing fitted the scene beside; -1: none
};
ViewerPlacedCamera viewerPlacedCamera;

void keepViewerPlacedPose(bool userPlaced, float framedBeside = -1.0f) {
    viewerPlacedCamera = {userPlaced, flyCamera.position, flyCamera.yaw, flyCamera.pitch, framedBeside};
}

bool userPlacedCamera() {
    const Float4& at = viewerPlacedCamera.position;
    const Float4& now = flyCamera.position;
    return viewerPlacedCamera.userPlaced || at.x != now.x || at.y != now.y || at.z != now.z ||
           viewerPlacedCamera.yaw != flyCamera.yaw || viewerPlacedCamera.pitch != flyCamera.pitch;
}

// A load that changed the scene frames it, as F does, while the camera is where the viewer put it.
// The tool box fits its width to what it shows, which changes with the load's progress rows; the
// framing follows it until the user takes the camera over.
void frameLoadsUntilUserPlacesCamera(bool sceneChanged) {
    const bool toolBoxResized = viewerPlacedCamera.framedBeside >= 0.0f &&
                                viewerPlacedCamera.framedBeside != toolBoxRightEdge();
    if ((sceneChanged || toolBoxResized) && !userPlacedCamera()) {
        frameScene();
        keepViewerPlacedPose(false, toolBoxRightEdge());
    }
}

// Window events can arrive before the UI backend exists and after it is gone.
bool uiReceivesEvents() {
    return ImGui::GetCurrentContext() != nullptr &&
           ImGui::GetIO().BackendPlatformUserData != nullptr;
}

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    if (uiReceivesEvents()) {
        ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
    }
    mouseButtonChanged(button, action);
}

void onCursorPos(GLFWwindow* window, double x, double y) {
#if IMGUI_VERSION_NUM >= 18700
    if (uiReceivesEvents()) {
        ImGui_ImplGlfw_CursorPosCallback(window, x, y);
    }
#else
    // Before 1.87 the backend reads the cursor position itself when a UI frame starts.
    (void)window;
#endif
    mouseCursorMoved(x, y);
}

void onFocus(GLFWwindow* window, int focused) {
    if (uiReceivesEvents()) {
        ImGui_ImplGlfw_WindowFocusCallback(window, focused);
    }
    mouseFocusChanged(focused);
}

void onCursorEnter(GLFWwindow* window, int entered) {
    if (uiReceivesEvents()) {
        ImGui_ImplGlfw_CursorEnterCallback(window, entered);
    }
}

void onScroll(GLFWwindow* window, double xOffset, double yOffset) {
    if (uiReceivesEvents()) {
        ImGui_ImplGlfw_ScrollCallback(window, xOffset, yOffset);
    }
}

// The camera reads the physical key state, so key events matter to the UI and the shortcuts.
void onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    if (uiReceivesEvents()) {
        ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
    }
    // The slab keys move on while held; every other shortcut acts once per press.
    const bool slabKey = key == GLFW_KEY_PAGE_UP || key == GLFW_KEY_PAGE_DOWN;
    if (action != GLFW_PRESS && !(action == GLFW_REPEAT && slabKey)) {
        return;
    }
    if (const std::optional<UserRequest> request = shortcutRequest(key, mods)) {
        act(*request);
    }
}

void onChar(GLFWwindow* window, unsigned int codepoint) {
    if (uiReceivesEvents()) {
        ImGui_ImplGlfw_CharCallback(window, codepoint);
    }
}

// The last framebuffer size the window reported since the sizes were last applied. A window
// dragged or tiled reports many sizes in a row; only the last one is worth new resources.
struct PendingSize {
    bool reported = false;
    int width = 0;
    int height = 0;
};
PendingSize pendingSize;

// The UI reads the display size when a frame starts and the mouse has no use for it.
void onFramebufferSize(GLFWwindow*, int width, int height) {
    pendingSize = PendingSize{true, width, height};
}

// One line for the tool box: the creation messages end each part with a line end.
std::string resizeFailureMessage(int width, int height, const Result& result) {
    std::string cause = result.failure;
    while (!cause.empty() && cause.back() == '\n') {
        cause.pop_back();
    }
    for (size_t lineEnd = cause.find('\n'); lineEnd != std::string::npos; lineEnd = cause.find('\n', lineEnd)) {
        cause.replace(lineEnd, 1, ", ");
    }
    return "Not enough graphics memory for " + std::to_string(width) + " x " + std::to_string(height) +
           ": the picture stays at " + std::to_string(clientWidth) + " x " + std::to_string(clientHeight) +
           " (" + cause + ")";
}

void reportResizeFailure(int width, int height, const Result& result) {
    userMessages.clear(MessageKind::GraphicsMemory);
    userMessages.report(MessageKind::GraphicsMemory, resizeFailureMessage(width, height, result));
}

bool isPendingSize(int width, int height) {
    return pendingSize.reported && pendingSize.width == width && pendingSize.height == height;
}

// A k-buffer made for a larger size has ended: taken over, the pending size can follow (below);
// refused, the size it was made for is given up, as resizeClientArea gives it up.
void takeGrownKBuffer() {
    const KBufferGrowthEnd end = finishKBufferGrowth();
    if (!end.ended || end.result.ok()) {
        return;
    }
    reportResizeFailure(end.width, end.height, end.result);
    if (isPendingSize(end.width, end.height)) {
        pendingSize.reported = false;
    }
}

// A size the k-buffer has no room for waits, with the picture at the old size, for a larger
// k-buffer from the worker; every other size is applied at once.
void applyPendingSize() {
    takeGrownKBuffer();
    if (!pendingSize.reported) {
        return;
    }
    const int width = pendingSize.width;
    const int height = pendingSize.height;
    if (resourcesReady && width > 0 && height > 0 && !kBufferHolds(width, height)) {
        if (!kBufferGrowing()) {
            growKBuffer(width, height);
        }
        return;
    }
    pendingSize.reported = false;
    resizeClientArea(width, height);
}

void onDrop(GLFWwindow*, int count, const char** paths) {
    for (int index = 0; index < count; ++index) {
        UserRequest request;
        request.action = UserAction::AddFile;
        request.path = paths[index];
        act(request);
    }
}

void installWindowCallbacks(GLFWwindow* window) {
    pendingSize = PendingSize{};
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetWindowFocusCallback(window, onFocus);
    glfwSetCursorEnterCallback(window, onCursorEnter);
    glfwSetScrollCallback(window, onScroll);
    glfwSetKeyCallback(window, onKey);
    glfwSetCharCallback(window, onChar);
    glfwSetFramebufferSizeCallback(window, onFramebufferSize);
    glfwSetDropCallback(window, onDrop);
}

void createInput() {
    mouse = std::make_unique<Mouse>();
    bindMouseToWindow(mainWindow);
    mouse->setMode(MouseMode::Absolute);
    installKeyStateReader(mainWindow);
}

void createUiContext() {
    ImGui::CreateContext();
    installSessionSettingsHandler();
    // Read now rather than in the first frame, so the browser is in its folder before any frame
    // can hand a selection over and the first frame is drawn with the saved render settings.
    takeOverSettingsFile();
    const std::string ignored = ignoredRenderSettingsMessage();
    if (!ignored.empty()) {
        userMessages.report(MessageKind::SavedSettings, ignored);
    }
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    ImGui::StyleColorsDark();
}

void initUiBackends() {
    // The backend's callbacks are chained from the shell's own, which keeps the event order.
    bool ready = ImGui_ImplGlfw_InitForOpenGL(mainWindow, false) && ImGui_ImplOpenGL3_Init("#version 450");
    if (!ready) {
        endOnFailure("Failed to initialise the user interface backends\n");
    }
}

void wireUserInterface() {
    fileBrowser.setTitle("Open Line-Data File");
    fileBrowser.setTypeFilters(lineFileTypeFilters());
}

void requestLoad(const DataLoadRequest& request) {
    userMessages.clear(MessageKind::LoadFailure);
    userMessages.clear(MessageKind::LoadWarning);
    requestDataLoad(request);
}

void rereadWithValue(DatasetId id, const std::string& valueName) {
    const SceneDataset* dataset = viewerScene.find(id);
    if (dataset != nullptr) {
        requestLoad({dataset->path, LoadMode::Reread, valueName, id});
    }
}

// A dataset's buffers are created in the GPU worker's context and deleted, with the dataset, in
// the main one. Mesa frees a buffer deleted by another context than its creator only when the
// creating context next creates a buffer: the memory of a removed dataset (hundreds of megabytes
// for a large one) would stay until the next load. Creating and deleting one there frees it now.
void freeRemovedDatasetBuffers() {
    postToGpuWorker([] {
        GLuint buffer = 0;
        glCreateBuffers(1, &buffer);
        glDeleteBuffers(1, &buffer);
    });
}


// A group of a dataset's polylines as a dataset of its own, made on the main thread (a group is a
// part of a dataset already drawn); one the GL cannot take is reported as a load would be.
void showGroup(DatasetId source, size_t group) {
    try {
        viewerScene.addGroup(source, group);
    } catch (const GeometryUploadFailure& failure) {
        userMessages.report(MessageKind::LoadFailure, std::string("a group cannot be drawn: ") + failure.what());
    } catch (const std::bad_alloc&) {
        userMessages.report(MessageKind::LoadFailure, "not enough memory to draw the group");
    }
}

}  // namespace

int runViewer(const std::vector<std::string>& startFiles) {
    startUp();
    for (const std::string& path : startFiles) {
        UserRequest request;
        request.action = UserAction::AddFile;
        request.path = path;
        act(request);
    }
    runMainLoop();
    shutDown();
    return 0;
}

void startUp() {
    requireSuccess(createMainWindow(mainWindow));
    installWindowCallbacks(mainWindow);
    createInput();
    createUiContext();
    requireSuccess(createDeviceAndShaders(mainWindow));
    initUiBackends();
    requireSuccess(createRenderResources());
    requireSuccess(startGpuWorker(mainWindow));
    wireUserInterface();
    keepViewerPlacedPose(false);
}

void runMainLoop() {
    frameStart = std::chrono::steady_clock::now();
    for (;;) {
        processPendingEvents();
        if (glfwWindowShouldClose(mainWindow)) {
            return;
        }
        runFrame();
    }
}

void processPendingEvents() {
    applyMouseModeChange();
    glfwPollEvents();
    applyPendingSize();
}

// In a text field F is a letter typed, not a command.
std::optional<UserRequest> shortcutRequest(int key, int mods) {
    const bool typing = uiReceivesEvents() && ImGui::GetIO().WantTextInput;
    if (typing || (mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER)) != 0) {
        return std::nullopt;
    }
    UserRequest request;
    switch (key) {
    case GLFW_KEY_F:
        request.action = UserAction::FrameScene;
        return request;
    case GLFW_KEY_HOME:
        request.action = UserAction::ResetView;
        return request;
    case GLFW_KEY_F12:
        request.action = UserAction::SaveScreenshot;
        return request;
    case GLFW_KEY_PAGE_UP:
        request.action = UserAction::MoveSlabForward;
        return request;
    case GLFW_KEY_PAGE_DOWN:
        request.action = UserAction::MoveSlabBack;
        return request;
    default:
        return std::nullopt;
    }
}

namespace {

// The pictures that take more than a frame (app/PictureRecording.h).
void actOnPictureRequest(const UserRequest& request) {
    if (request.action == UserAction::SaveScreenshotAs)
        startScreenshotOfSize(request.width, request.height, userMessages);
    else if (request.action == UserAction::RecordTurntable)
        startTurntableRecording(request.seconds, request.framesPerSecond, userMessages);
    else
        cancelPictureRecording();
}

}  // namespace

void act(const UserRequest& request) {
    switch (request.action) {
    case UserAction::LoadFile:
        requestLoad({request.path, LoadMode::Replace, {}, 0});
        break;
    case UserAction::AddFile:
        requestLoad({request.path, LoadMode::Add, {}, 0});
        break;
    case UserAction::ShowGroup:
        showGroup(request.dataset, request.group);
        break;
    case UserAction::RemoveDataset:
        waitForPolylineFilter(viewerScene);
        viewerScene.remove(request.dataset);
        freeRemovedDatasetBuffers();
        break;
    case UserAction::SetVisible:
        viewerScene.setVisible(request.dataset, request.visible);
        break;
    case UserAction::SetStaticColor:
        viewerScene.setStaticColor(request.dataset, request.color.data());
        break;
    case UserAction::UseMapping:
        viewerScene.setStaticColor(request.dataset, nullptr);
        break;
    case UserAction::SelectDataset:
        viewerScene.select(request.dataset);
        break;
    case UserAction::ChooseValue:
        rereadWithValue(request.dataset, request.valueName);
        break;
    case UserAction::SaveScreenshot:
        requestScreenshot();
        break;
    case UserAction::SaveScreenshotAs:
    case UserAction::RecordTurntable:
    case UserAction::CancelPicture:
        actOnPictureRequest(request);
        break;
    case UserAction::FrameScene:
        frameScene();
        keepViewerPlacedPose(true);
        break;
    case UserAction::ResetView:
        flyCamera.resetPose();
        keepViewerPlacedPose(true);
        break;
    case UserAction::ResetSettings:
        renderSettings = RenderSettings{};
        break;
    case UserAction::MoveSlabForward:
        moveSlab(renderSettings, sceneUnits(viewerScene.frame()), 1);
        break;
    case UserAction::MoveSlabBack:
        moveSlab(renderSettings, sceneUnits(viewerScene.frame()), -1);
        break;
    case UserAction::CancelLoad:
        cancelDataLoads();
        break;
    case UserAction::DismissMessage:
        userMessages.dismiss(request.message);
        break;
    case UserAction::SetPolylineFilter:
        polylineCriteria = request.criteria;
        break;
    case UserAction::SaveShownPolylines:
        saveShownPolylines(viewerScene, request.path, request.replaceExisting, userMessages);
        break;
    }
}

void frameScene() {
    float low[3], high[3];
    if (!viewerScene.visibleBounds(low, high)) {
        return;
    }
    // A tool box wider than most of the view leaves too little to fit into; then the whole view.
    const float toolBoxPart = clientWidth > 0 ? toolBoxRightEdge() / float(clientWidth) : 0.0f;
    const ViewSpan freePart = toolBoxPart > 0.0f && toolBoxPart < 0.75f ? ViewSpan{toolBoxPart, 1.0f} : ViewSpan{};
    flyCamera.frameBox(low, high, freePart);
}

void runFrame() {
    auto now = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - frameStart);
    frameTimeMs = static_cast<float>(elapsed.count()) / 1000000.0f;
    frameStart = std::chrono::steady_clock::now();
    flyCamera.update(frameTimeMs / 1000.0f);
    for (const UserRequest& request : renderFrame()) {
        act(request);
    }
    const uint64_t revision = viewerScene.revision();
    if (!polylineFilterRunning() && finishDataLoad(viewerScene, userMessages)) {
        freeRemovedDatasetBuffers();
    }
    frameLoadsUntilUserPlacesCamera(viewerScene.revision() != revision);
    updatePolylineFilter(viewerScene);
}

void resizeClientArea(int width, int height) {
    if (!resourcesReady || width <= 0 || height <= 0) {
        return;
    }
    Result resized = resizeRenderResources(width, height);
    if (!resized.ok()) {
        reportResizeFailure(width, height, resized);
        return;
    }
    setClientArea(width, height);
    // The failure is over; the other messages stay.
    userMessages.clear(MessageKind::GraphicsMemory);
}

void shutDown() {
    endPictureRecording();
    endDataLoads();
    endKBufferGrowth();
    endPolylineFilter();
    stopGpuWorker();
    viewerScene.clear();
    releaseRenderResources();
    releaseShaderPrograms();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    saveSettingsFile();
    ImGui::DestroyContext();
    releaseDevice();

    installKeyStateReader(nullptr);
    bindMouseToWindow(nullptr);
    mouse.reset();
    destroyMainWindow(mainWindow);
    mainWindow = nullptr;
}

void endOnFailure(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    std::exit(-1);
}

void requireSuccess(const Result& result) {
    if (!result.ok()) {
        endOnFailure(result.failure);
    }
}
