// Window, resize path, loop end and load path of the shell.
#include "tests/app/ShellFixture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <stb/stb_image.h>

#include "app/DataLoad.h"
#include "app/Frame.h"
#include "app/Screenshot.h"
#include "data/BackgroundLoad.h"
#include "platform/Mouse.h"
#include "render/FrameConstants.h"
#include "render/LineGeometryUpload.h"
#include "render/PictureFile.h"
#include "render/Renderer.h"
#include "render/RendererState.h"
#include "render/SettingsSection.h"
#include "tests/render/PassCounter.h"
#include "ui/FileBrowser.h"
#include "ui/RecentFiles.h"
#include "ui/ToolBox.h"

// After the test framework: Xlib defines macros such as None and Bool.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace {

const float projectionScaleY = 1.7320508f;  // cot(30 degrees)

TEST_F(ShellTest, WindowOpensWithA1024x768ClientAreaAndAGl45CoreContext) {
    int width = 0, height = 0;
    glfwGetWindowSize(mainWindow, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    glfwGetFramebufferSize(mainWindow, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(clientWidth, 1024);
    EXPECT_EQ(clientHeight, 768);

    // Xvfb has no window manager: no frame, so the client area starts at the frame's place.
    int x = 0, y = 0;
    glfwGetWindowPos(mainWindow, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);

    char* caption = nullptr;
    XFetchName(glfwGetX11Display(), glfwGetX11Window(mainWindow), &caption);
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption, "Filumen");
    XFree(caption);

    EXPECT_EQ(glfwGetCurrentContext(), mainWindow);
    EXPECT_EQ(glfwGetWindowAttrib(mainWindow, GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
    EXPECT_EQ(glfwGetWindowAttrib(mainWindow, GLFW_CONTEXT_VERSION_MAJOR), 4);
    EXPECT_GE(glfwGetWindowAttrib(mainWindow, GLFW_CONTEXT_VERSION_MINOR), 5);
    EXPECT_TRUE(resourcesReady);
    EXPECT_EQ(Mouse::instance()->getState().positionMode, MouseMode::Absolute);
}

TEST_F(ShellTest, ResizeReachesTheClientSizeAndTheNextFrameConstants) {
    glfwSetWindowSize(mainWindow, 900, 600);
    ASSERT_TRUE(processEventsUntil([] { return clientWidth == 900; }));
    EXPECT_EQ(clientHeight, 600);
    EXPECT_TRUE(resourcesReady);

    runFrame();
    FrameConstants constants{};
    glGetNamedBufferSubData(renderer.frameConstantBuffer, 0, sizeof(constants), &constants);
    EXPECT_EQ(constants.screenWidth, 900.0f);
    EXPECT_EQ(constants.screenHeight, 600.0f);
    EXPECT_NEAR(constants.projection[0].x, -projectionScaleY * 600.0f / 900.0f, 1e-6f);
    EXPECT_NEAR(constants.projection[1].y, projectionScaleY, 1e-6f);
}

TEST_F(ShellTest, ZeroSizeStepsAreSkippedUntilTheSizeIsValidAgain) {
    const int zeroSizes[][2] = {{0, 0}, {0, 480}, {640, 0}};
    for (const auto& size : zeroSizes) {
        resizeClientArea(size[0], size[1]);
        EXPECT_EQ(clientWidth, 1024);
        EXPECT_EQ(clientHeight, 768);
        runFrame();
        EXPECT_NEAR(flyCamera.projectionTransposed[0].x, -projectionScaleY * 768.0f / 1024.0f, 1e-6f);
    }
    resizeClientArea(640, 480);
    EXPECT_EQ(clientWidth, 640);
    EXPECT_EQ(clientHeight, 480);
    EXPECT_TRUE(resourcesReady);
    runFrame();
    EXPECT_NEAR(flyCamera.projectionTransposed[0].x, -projectionScaleY * 480.0f / 640.0f, 1e-6f);
}

TEST_F(ShellTest, ACloseRequestEndsTheLoopBeforeAnotherFrame) {
    frameTimeMs = -1.0f;
    glfwSetWindowShouldClose(mainWindow, GLFW_TRUE);
    runMainLoop();
    EXPECT_EQ(frameTimeMs, -1.0f);
}

// What the dialog leaves behind when the user double-clicks `name` in `directory`.
void confirmInBrowser(const std::filesystem::path& directory, const std::string& name) {
    fileBrowser.currentDirectory = directory;
    fileBrowser.selection = {name};
    fileBrowser.confirmed = true;
}

// A window manager's storm: 20 sizes alternating between 2560 x 1440 and 2540 x 1420, requested as
// fast as the window takes them. The sizes are applied once per frame at most and the k-buffer
// made for the larger size serves the smaller one; while it is made, the frames go on at the old
// size. Prints the longest gap between frames after the last request and the seconds from the
// last request to the first frame drawn at the last size.
TEST_F(ShellTest, AResizeStormEndsInAFrameAtTheLastSizeAndKeepsTheLargerKBuffer) {
    using Clock = std::chrono::steady_clock;
    const int sizes[2][2] = {{2560, 1440}, {2540, 1420}};
    for (int i = 0; i < 20; ++i) {
        glfwSetWindowSize(mainWindow, sizes[i % 2][0], sizes[i % 2][1]);
    }
    const Clock::time_point lastRequest = Clock::now();
    const Clock::time_point deadline = lastRequest + std::chrono::seconds(120);
    Clock::time_point frameEnd = lastRequest;
    std::chrono::duration<double> longestGap{0};
    int frames = 0;
    while (!(clientWidth == 2540 && clientHeight == 1420) && Clock::now() < deadline) {
        processPendingEvents();
        runFrame();
        glFinish();
        longestGap = std::max<std::chrono::duration<double>>(longestGap, Clock::now() - frameEnd);
        frameEnd = Clock::now();
        ++frames;
    }
    const std::chrono::duration<double> seconds = Clock::now() - lastRequest;
    std::printf("resize storm: longest gap between frames %.3f s; first frame at 2540 x 1420 %.3f s after the "
                "last of 20 requests (%d frames)\n",
                longestGap.count(), seconds.count(), frames);
    ASSERT_EQ(clientWidth, 2540);
    ASSERT_EQ(clientHeight, 1420);

    GLint64 bytes = 0;
    glGetNamedBufferParameteri64v(renderer.kBuffer, GL_BUFFER_SIZE, &bytes);
    EXPECT_GE(bytes, GLint64{2560} * 1440 * 128);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 2540);
    EXPECT_EQ(viewport[3], 1420);
}

// A device without memory for the new size's k-buffer (the limit stands in for it): the viewer
// goes on at the old size with its resources and the tool box says why; a later size that fits
// is taken and that message goes, while the load messages stay.
TEST_F(ShellTest, ASizeWhoseKBufferIsRefusedKeepsTheOldSizeAndTheToolBoxSaysSo) {
    act(fileRequest(UserAction::AddFile, "missing.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    const GLuint kBuffer = renderer.kBuffer;
    kBufferByteLimit = renderer.kBufferSize;
    glfwSetWindowSize(mainWindow, 1280, 960);
    const bool reported =
        processEventsUntil([] { return !userMessages.last(MessageKind::GraphicsMemory).empty(); });
    kBufferByteLimit = std::numeric_limits<int64_t>::max();
    ASSERT_TRUE(reported);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{
                                  "file missing.obj does not exist",
                                  "Not enough graphics memory for 1280 x 960: the picture stays at 1024 x 768 "
                                  "(Failed to create buffer, GL error 0x0505)"}));
    EXPECT_EQ(clientWidth, 1024);
    EXPECT_EQ(clientHeight, 768);
    EXPECT_EQ(renderer.kBuffer, kBuffer);
    EXPECT_EQ(renderer.kBufferSize, 1024 * 768 * 128);
    runFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glfwSetWindowSize(mainWindow, 1000, 700);
    ASSERT_TRUE(processEventsUntil([] { return clientWidth == 1000; }));
    EXPECT_EQ(clientHeight, 700);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"file missing.obj does not exist"});
}

// Frames until one shows the same pixels as the frame before: the tool box fits its width to its
// content over several frames, more of them after its content changed (a progress bar went away).
bool settleUserInterface() {
    std::vector<uint8_t> previous;
    for (int frame = 0; frame < 60; ++frame) {
        renderFrame();
        std::vector<uint8_t> shown = readBackBuffer(clientWidth, clientHeight);
        glfwSwapBuffers(mainWindow);
        if (shown == previous)
            return true;
        previous = std::move(shown);
    }
    return false;
}

// While nothing changes, a frame draws the user interface over the kept composite: the tubes are
// not drawn again, and the window shows the bytes of the frame that drew them.
TEST_F(ShellTest, AFrameWithNothingChangedDrawsNoTubesAndShowsTheSamePixels) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("filumen_kept_frame_" + std::to_string(getpid()) + ".obj");
    std::ofstream(file) << "v 0.2 0.4 0.5\nvt 0.1\nv 0.5 0.5 0.5\nvt 0.5\nv 0.8 0.6 0.5\nvt 0.9\n"
                           "v 0.9 0.7 0.5\nvt 1.0\nl\n";
    // The statistics window's frame-rate figure changes from frame to frame.
    showStatistics = false;
    renderSettings.staticRadius = 0.02f;
    flyCamera.position = Float4{0.5f, 0.5f, -1.0f, 1.0f};
    requestDataLoad({file.string(), LoadMode::Add, {}, 0});
    ASSERT_TRUE(runFramesUntilLoaded());
    std::filesystem::remove(file);
    ASSERT_EQ(messageTexts(), std::vector<std::string>{});
    // Other tests' windows on the shared display may take the pointer's hover and the focus.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouse;
    ASSERT_TRUE(settleUserInterface());

    renderSettings.staticRadius = 0.025f;
    EXPECT_GT(countInvocations(GL_GEOMETRY_SHADER_INVOCATIONS, drawFrame), 0u) << "a changed setting is drawn";
    const std::vector<uint8_t> drawn = readBackBuffer(clientWidth, clientHeight);
    glfwSwapBuffers(mainWindow);
    EXPECT_EQ(countInvocations(GL_GEOMETRY_SHADER_INVOCATIONS, drawFrame), 0u) << "nothing changed";
    EXPECT_TRUE(readBackBuffer(clientWidth, clientHeight) == drawn);
    glfwSwapBuffers(mainWindow);

    // A dataset hidden changes the scene: the frame draws it again, without the tubes.
    UserRequest hide = datasetRequest(UserAction::SetVisible, viewerScene.datasets().front()->id);
    hide.visible = false;
    act(hide);
    EXPECT_GT(countInvocations(GL_COMPUTE_SHADER_INVOCATIONS_ARB, drawFrame), 0u) << "a changed scene is drawn";
    EXPECT_EQ(countInvocations(GL_GEOMETRY_SHADER_INVOCATIONS, drawFrame), 0u) << "a hidden dataset is not drawn";
    glfwSwapBuffers(mainWindow);
    ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NoMouse;
}

// Start-up wires the browser; a confirmed file loads in the background and its dataset is added
// to the scene between two frames.
TEST_F(ShellTest, AFileConfirmedInTheToolBoxIsLoadedThroughTheShellsLoadPath) {
    EXPECT_EQ(fileBrowser.title, "Open Line-Data File");
    EXPECT_EQ(fileBrowser.typeFilters, (std::vector<std::string>{".obj;.vtk;.tck;.trk;.csv;.trx;.vtp", ".obj",
                                                                  ".vtk", ".tck", ".trk", ".csv", ".trx", ".vtp"}));
    ScratchFolder folder("filumen_shell_load");
    writeLines(folder.path / "two lines.obj", 2);

    confirmInBrowser(folder.path, "two lines.obj");
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_FALSE(fileBrowser.hasSelected());
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});
    ASSERT_EQ(viewerScene.datasets().size(), 1u);
    const SceneDataset& dataset = *viewerScene.datasets().front();
    EXPECT_EQ(dataset.path, (folder.path / "two lines.obj").string());
    EXPECT_EQ(dataset.geometry.indexCount, 8u);
    EXPECT_NE(dataset.geometry.inputLayout, 0u);
    EXPECT_EQ(dataset.data.fileName, "two lines.obj");
    EXPECT_EQ(dataset.data.polylines.size(), 2u);
    EXPECT_EQ(dataset.data.vertexCount, 8);
    EXPECT_EQ(viewerScene.selected(), dataset.id);
    EXPECT_EQ(lastLoadedFile, dataset.path);
    EXPECT_EQ(recentFiles.front(), dataset.path);
}

// Each dataset's id and GL objects, in the scene's order.
std::vector<std::pair<DatasetId, GpuNames>> sceneObjects() {
    std::vector<std::pair<DatasetId, GpuNames>> objects;
    for (const auto& dataset : viewerScene.datasets()) {
        objects.push_back({dataset->id, gpuNamesOf(dataset->id)});
    }
    return objects;
}

// A load or add that fails in any way leaves the scene as it was: every dataset with its GL
// objects and figures, and a message that says why, which the next load clears.
TEST_F(ShellTest, AFailedLoadOrAddKeepsTheSceneAndSaysWhy) {
    ScratchFolder folder("filumen_shell_load");
    writeLines(folder.path / "one line.obj", 1);
    writeLines(folder.path / "two lines.obj", 2);
    // Vertices without an "l" record close no polyline.
    std::ofstream(folder.path / "open.obj") << "v 0.1 0.2 0.3\nvt 0.5\nv 0.2 0.2 0.3\nvt 0.6\n";
    std::ofstream(folder.path / "empty.obj").close();
    std::ofstream(folder.path / "notes.txt") << "v 0 0 0\n";
    std::ofstream(folder.path / "broken.vtk") << "# vtk DataFile Version 3.0\nbroken\nASCII\nDATASET POLYDATA\n"
                                                 "POINTS 2 float\n0 0 0\n";
    act(fileRequest(UserAction::AddFile, folder.path / "one line.obj"));
    act(fileRequest(UserAction::AddFile, folder.path / "two lines.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    const auto objects = sceneObjects();
    ASSERT_EQ(objects.size(), 2u);
    const int lineCounts[2] = {viewerScene.datasets()[0]->data.lineCount, viewerScene.datasets()[1]->data.lineCount};
    const uint64_t revision = viewerScene.revision();

    const std::pair<const char*, const char*> failures[] = {
        {"open.obj", "file open.obj holds no polylines"},
        {"empty.obj", "file empty.obj holds no polylines"},
        {"missing.obj", "file missing.obj does not exist"},
        {"notes.txt", "extension error: .txt"},
        {"broken.vtk", ""},  // the reader's own words; checked to name the file
    };
    for (UserAction action : {UserAction::AddFile, UserAction::LoadFile}) {
        for (const auto& [name, message] : failures) {
            SCOPED_TRACE(std::string(name) + (action == UserAction::AddFile ? ", added" : ", loaded"));
            act(fileRequest(action, folder.path / name));
            ASSERT_TRUE(runFramesUntilLoaded());
            ASSERT_EQ(userMessages.list().size(), 1u) << "the previous failure went with the new load";
            EXPECT_EQ(userMessages.list()[0].kind, MessageKind::LoadFailure);
            if (*message != '\0') {
                EXPECT_EQ(userMessages.list()[0].text, message);
            } else {
                EXPECT_NE(userMessages.list()[0].text.find(name), std::string::npos) << userMessages.list()[0].text;
            }
            EXPECT_TRUE(sceneObjects() == objects);
            EXPECT_EQ(viewerScene.datasets()[0]->data.lineCount, lineCounts[0]);
            EXPECT_EQ(viewerScene.datasets()[1]->data.lineCount, lineCounts[1]);
            EXPECT_EQ(viewerScene.revision(), revision) << "the picture is the same";
        }
    }
    act(fileRequest(UserAction::AddFile, folder.path / "one line.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});
    EXPECT_EQ(sceneFileNames(), (std::vector<std::string>{"one line.obj", "two lines.obj", "one line.obj"}));
}

// Cancel, whenever it comes before the load is taken, and a load that replaces a running one:
// only what the user wants last is shown. Cancel also drops the adds still waiting.
TEST_F(ShellTest, ACancelledOrReplacedLoadLeavesNoTrace) {
    ScratchFolder folder("filumen_shell_load");
    writeLines(folder.path / "first.obj", 1);
    writeLines(folder.path / "second.obj", 2);
    writeLines(folder.path / "third.obj", 3);
    act(fileRequest(UserAction::LoadFile, folder.path / "first.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    const auto first = sceneObjects();

    act(fileRequest(UserAction::LoadFile, folder.path / "second.obj"));
    act(actionRequest(UserAction::CancelLoad));
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_TRUE(sceneObjects() == first);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});

    act(fileRequest(UserAction::AddFile, folder.path / "second.obj"));
    act(fileRequest(UserAction::AddFile, folder.path / "third.obj"));
    act(actionRequest(UserAction::CancelLoad));
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_TRUE(sceneObjects() == first) << "the waiting add went with the running one";

    act(fileRequest(UserAction::AddFile, folder.path / "second.obj"));
    act(fileRequest(UserAction::LoadFile, folder.path / "third.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_EQ(sceneFileNames(), std::vector<std::string>{"third.obj"});
    EXPECT_EQ(viewerScene.datasets().front()->geometry.indexCount, 12u);
}

// The drop callback the shell installs, called with what GLFW hands over: a count and UTF-8
// paths. Every file is added, in the order dropped; a drop of nothing changes nothing.
TEST_F(ShellTest, DroppedFilesAreAllAdded) {
    GLFWdropfun onDrop = glfwSetDropCallback(mainWindow, nullptr);
    ASSERT_NE(onDrop, nullptr);
    ScratchFolder folder("filumen_shell_drop");
    writeLines(folder.path / "caf\xc3\xa9 run 1.obj", 1);
    writeLines(folder.path / "b.obj", 2);
    writeLines(folder.path / "c.obj", 3);
    const std::string paths[] = {(folder.path / "caf\xc3\xa9 run 1.obj").string(), (folder.path / "b.obj").string(),
                                 (folder.path / "c.obj").string()};

    const char* first[] = {paths[0].c_str()};
    onDrop(mainWindow, 1, first);
    ASSERT_TRUE(runFramesUntilLoaded());
    const char* more[] = {paths[1].c_str(), paths[2].c_str(), paths[0].c_str()};
    onDrop(mainWindow, 3, more);
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_EQ(sceneFileNames(),
              (std::vector<std::string>{"caf\xc3\xa9 run 1.obj", "b.obj", "c.obj", "caf\xc3\xa9 run 1.obj"}));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});

    onDrop(mainWindow, 0, nullptr);
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_EQ(viewerScene.datasets().size(), 4u);
}

// PageUp and PageDown move the slab forward and back by half its thickness, in the scene's own
// units (the unit cube of an empty scene); other settings stay.
TEST_F(ShellTest, PageUpAndPageDownMoveTheSlab) {
    renderSettings.slabPosition = 0.5f;
    renderSettings.slabThickness = 0.2f;
    const std::optional<UserRequest> forward = shortcutRequest(GLFW_KEY_PAGE_UP, 0);
    const std::optional<UserRequest> back = shortcutRequest(GLFW_KEY_PAGE_DOWN, 0);
    ASSERT_TRUE(forward && back);
    EXPECT_EQ(forward->action, UserAction::MoveSlabForward);
    EXPECT_EQ(back->action, UserAction::MoveSlabBack);
    act(*forward);
    act(*forward);
    EXPECT_FLOAT_EQ(renderSettings.slabPosition, 0.7f);
    act(*back);
    EXPECT_FLOAT_EQ(renderSettings.slabPosition, 0.6f);
    EXPECT_FLOAT_EQ(renderSettings.slabThickness, 0.2f);
    EXPECT_FALSE(shortcutRequest(GLFW_KEY_PAGE_UP, GLFW_MOD_CONTROL));
}

// F, Home and F12 as the window's key callback hands them over, with a text field taking the
// keyboard and with modifiers held.
TEST_F(ShellTest, ShortcutsFrameResetAndTakeScreenshotsButNotWhileTyping) {
    ScratchFolder folder("filumen_shell_shortcuts");
    std::ofstream(folder.path / "bar.obj") << "v 0.2 0.5 0.5\nvt 0\nv 0.3 0.5 0.5\nvt 1\n"
                                              "v 0.4 0.6 0.5\nvt 0\nv 0.8 0.5 0.5\nvt 1\nl\n";
    act(fileRequest(UserAction::AddFile, folder.path / "bar.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    ASSERT_EQ(messageTexts(), std::vector<std::string>{});
    EXPECT_EQ(lastLoadedFile, (folder.path / "bar.obj").string());
    runFrame();

    const Float4 loaded = flyCamera.position;
    ImGui::GetIO().WantTextInput = true;
    EXPECT_FALSE(shortcutRequest(GLFW_KEY_F, 0)) << "typing an F frames nothing";
    ImGui::GetIO().WantTextInput = false;
    for (int modifier : {GLFW_MOD_CONTROL, GLFW_MOD_ALT, GLFW_MOD_SUPER}) {
        EXPECT_FALSE(shortcutRequest(GLFW_KEY_F, modifier)) << "Ctrl, Alt or Super+F is not F";
    }
    EXPECT_FALSE(shortcutRequest(GLFW_KEY_G, 0));
    const std::optional<UserRequest> frame = shortcutRequest(GLFW_KEY_F, GLFW_MOD_SHIFT);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->action, UserAction::FrameScene);
    EXPECT_EQ(flyCamera.position.z, loaded.z) << "asking changes nothing";
    act(*frame);
    EXPECT_LT(flyCamera.position.z, 0.5f) << "framed from the start direction (+z), so the eye backs off";
    runFrame();

    const std::optional<UserRequest> screenshot = shortcutRequest(GLFW_KEY_F12, 0);
    ASSERT_TRUE(screenshot);
    EXPECT_EQ(screenshot->action, UserAction::SaveScreenshot);
    act(*screenshot);
    runFrame();
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        if (entry.path().extension() == ".png") {
            pictures.push_back(entry.path());
        }
    }
    ASSERT_EQ(pictures.size(), 1u) << userMessages.last(MessageKind::Screenshot);
    EXPECT_EQ(pictures[0].filename().string().rfind("bar-", 0), 0u) << pictures[0];
    EXPECT_EQ(userMessages.last(MessageKind::Screenshot), "Screenshot saved: " + pictures[0].string());
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* rgb = stbi_load(pictures[0].c_str(), &width, &height, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    // The tool box covers the left edge of the window, but the picture is the scene's: the pale
    // background (white at 0.2 gradient) without the tool box's dark grey.
    const unsigned char* leftEdge = rgb + (400 * width + 3) * 3;
    EXPECT_GT(leftEdge[0] + leftEdge[1] + leftEdge[2], 3 * 180);
    stbi_image_free(rgb);

    const std::optional<UserRequest> reset = shortcutRequest(GLFW_KEY_HOME, 0);
    ASSERT_TRUE(reset);
    act(*reset);
    EXPECT_EQ(flyCamera.position.z, FlyCamera::startPosition.z);
}

// imgui.ini in the working directory: read at start-up, written back at shutdown, with no file
// left beside it.
TEST(ShellSettingsFile, IsReadAtStartUpAndSavedAtShutDown) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ScratchFolder folder("filumen_shell_settings");
    std::filesystem::create_directory_symlink(std::filesystem::path(VIEWER_WORKDIR) / "shaders", folder.path / "shaders");
    std::ofstream(folder.path / "imgui.ini") << "[Filumen][Session]\nRecentFile=/data/old.obj\n";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    startUp();
    const std::vector<std::string> read = recentFiles;
    rememberRecentFile("/data/new.obj");
    runFrame();
    shutDown();
    std::filesystem::current_path(previous);

    EXPECT_EQ(read, std::vector<std::string>{"/data/old.obj"});
    std::ifstream in(folder.path / "imgui.ini");
    const std::string saved(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(saved.find("[Filumen][Session]\nRecentFile=/data/new.obj\nRecentFile=/data/old.obj\n"), std::string::npos)
        << saved;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"imgui.ini", "shaders"}));
}

std::string savedRenderSettings(const RenderSettings& settings) {
    return std::string("[Filumen][Render Settings]\n") + renderSettingLines(settings);
}

// The render settings go into imgui.ini with the session and come back at the next start, before
// the first frame. Saved lines the viewer cannot use are skipped one by one, said in one message,
// and gone from the file once it is written again; the rest of the session stays.
TEST(ShellSettingsFile, RenderSettingsSurviveARestartAndBadSavedValuesAreSkippedOneByOne) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    const FreshWorkingDirectory folder("filumen_shell_render_settings");
    std::ofstream("imgui.ini") << "[Filumen][Session]\nRecentFile=/data/old.obj\n\n"
                                  "[Filumen][Render Settings]\nstaticRadius=0.004\nnoSuch=1\ncolorMode=Data\n"
                                  "layerCount=x\nbackgroundColor=0.25,0.5,0\n";
    renderSettings = RenderSettings{};
    userMessages = UserMessages{};
    startUp();
    RenderSettings expected;
    expected.staticRadius = 0.004f;
    expected.colorMode = MappingMode::DataDependent;
    expected.backgroundColor[0] = 0.25f;
    expected.backgroundColor[1] = 0.5f;
    expected.backgroundColor[2] = 0.0f;
    EXPECT_EQ(renderSettingLines(renderSettings), renderSettingLines(expected)) << "restored before the first frame";
    ASSERT_EQ(userMessages.list().size(), 1u);
    EXPECT_EQ(userMessages.list()[0].kind, MessageKind::SavedSettings);
    EXPECT_EQ(userMessages.list()[0].text, "Ignored 2 saved render settings: noSuch=1, layerCount=x");
    EXPECT_EQ(recentFiles, std::vector<std::string>{"/data/old.obj"});

    renderSettings.shininess = 8.0f;
    expected.shininess = 8.0f;
    runFrame();
    shutDown();
    std::ifstream in("imgui.ini");
    const std::string saved(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(saved.find("[Filumen][Session]\nRecentFile=/data/old.obj\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(savedRenderSettings(expected)), std::string::npos) << saved;
    EXPECT_EQ(saved.find("noSuch"), std::string::npos) << saved;

    renderSettings = RenderSettings{};
    userMessages = UserMessages{};
    startUp();
    EXPECT_EQ(renderSettingLines(renderSettings), renderSettingLines(expected)) << "the changed one too";
    EXPECT_EQ(userMessages.list().size(), 0u);
    // "View" > "Reset Settings".
    act(actionRequest(UserAction::ResetSettings));
    EXPECT_EQ(renderSettingLines(renderSettings), renderSettingLines(RenderSettings{}));
    shutDown();
    std::ifstream reset("imgui.ini");
    const std::string savedAfterReset(std::istreambuf_iterator<char>(reset), {});
    EXPECT_NE(savedAfterReset.find(savedRenderSettings(RenderSettings{})), std::string::npos) << savedAfterReset;
}

}  // namespace
