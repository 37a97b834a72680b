// The tool box, statistics and datasets windows driven through Dear ImGui without a renderer.
// Frames are built and ended with mouse input fed in between; items are found by sliding the mouse
// over a window until the item with the expected Dear ImGui identifier is hovered, and what a
// window shows is read back from the glyphs it drew (drawnText, tests/ui/HeadlessUi.h). What the
// user asked for is read from the requests drawToolBox returns.
//
// A scene with datasets holds GPU buffers: the tests that fill one make a hidden GL context
// (which needs a display, Xvfb in scripts/test.sh); the others need none.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "data/BackgroundLoad.h"
#include "data/LineGeometry.h"
#include "platform/ClientArea.h"
#include "platform/OffscreenContext.h"
#include "render/LineGeometryUpload.h"
#include "render/RenderSettings.h"
#include "render/Scene.h"
#include "tests/ui/HeadlessUi.h"
#include "ui/ColorLegend.h"
#include "ui/FileBrowser.h"
#include "ui/OpenFileHint.h"
#include "ui/RecentFiles.h"
#include "ui/ToolBox.h"
#include "ui/UserMessages.h"
#include "ui/UserRequest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* toolBoxName = "Line Renderer - Tool Box";

// The hidden GL context of the tests that put datasets into a scene: made by the first of them,
// current on the main thread from then on, destroyed after the last test.
GLFWwindow* sceneContext = nullptr;

class SceneContextEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        destroyOffscreenContext(sceneContext);
        sceneContext = nullptr;
    }
};
const auto* const sceneContextEnvironment = ::testing::AddGlobalTestEnvironment(new SceneContextEnvironment);

class ToolBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tool box works on the program's globals; earlier tests may have changed them.
        renderSettings = RenderSettings{};
        showStatistics = true;
        frameRateHistory.clear();
        fileBrowser.clearSelected();
        showColorLegend = true;
        recentFiles.clear();
        clientWidth = 1024;
        clientHeight = 768;
        scene = std::make_unique<Scene>();
        messages = UserMessages{};
        loader = nullptr;
        picture.reset();
        drawnFraction = 1.0;
        drawnPolylines = 0;
        asked.clear();

        createHeadlessUiContext(ImVec2(float(clientWidth), float(clientHeight)));
        // The tool box fits its width to its content over the first frames.
        for (int i = 0; i < 12; ++i) {
            frame();
        }
        asked.clear();
    }

    void TearDown() override {
        ImGui::DestroyContext();
        scene.reset();  // with the context its buffers were made in still current
    }

    // What the tool box shows; the scene's datasets hold GL objects of sceneContext.
    static std::unique_ptr<Scene> scene;
    static UserMessages messages;
    static const BackgroundLoader* loader;
    // The figures the shell would hand over for loader: its own while it is busy.
    static std::optional<LoadFigures> loadingFigures() {
        return loader != nullptr && loader->busy() ? std::optional<LoadFigures>(loader->figures()) : std::nullopt;
    }
    // Every request the tool box returned since the test began (or since the last take()).
    static std::vector<UserRequest> asked;
    static std::optional<PictureProgress> picture;
    // The share of the scene the frames have drawn, as the shell hands it over.
    static double drawnFraction;
    static int64_t drawnPolylines;

    static void frame() {
        ImGui::NewFrame();
        const std::vector<UserRequest> requests = drawToolBox(
            ToolBoxView{*scene, messages, loadingFigures(), nullptr, picture, drawnFraction, drawnPolylines});
        ImGui::Render();
        asked.insert(asked.end(), requests.begin(), requests.end());
    }

    // The requests asked for since the last call, which are then forgotten.
    static std::vector<UserRequest> take() {
        std::vector<UserRequest> taken;
        taken.swap(asked);
        return taken;
    }

    // Adds dataset to the scene with GPU buffers of its polylines, which must hold a vertex; the
    // first test to call it makes the hidden GL context.
    static DatasetId addDataset(const std::string& path, LineDataset dataset) {
        if (sceneContext == nullptr) {
            sceneContext = createOffscreenContext();
        }
        EXPECT_NE(sceneContext, nullptr) << "a scene with datasets needs a display: run under xvfb-run";
        if (sceneContext == nullptr) {
            return 0;
        }
        std::vector<uint32_t> indices;
        polylineIndices(dataset, indices);
        LineGeometryState staged;
        const LoadProgress progress;
        stageLineGeometry(staged, dataset, indices, measurePolylines(dataset), progress);
        const DatasetId id = scene->add(path, std::move(dataset), staged);
        EXPECT_NE(id, 0u);
        return id;
    }

    // One frame; then the text of the tool box, the statistics or the datasets window.
    static std::string toolBoxText() {
        frame();
        return drawnText(toolBox());
    }
    static std::string statisticsText() {
        frame();
        return drawnText(statistics());
    }
    static std::string datasetsText() {
        frame();
        return drawnText(datasetsWindow());
    }

    static void resizeClientArea(int32_t width, int32_t height) {
        clientWidth = width;
        clientHeight = height;
        ImGui::GetIO().DisplaySize = ImVec2(float(width), float(height));
    }

    static ImGuiWindow* toolBox() { return ImGui::FindWindowByName(toolBoxName); }
    static ImGuiWindow* statistics() { return ImGui::FindWindowByName("Statistics"); }
    static ImGuiWindow* datasetsWindow() { return ImGui::FindWindowByName("Datasets"); }

    // Identifier of the item `path.back()` inside the ID scopes named by the rest of path.
    static ImGuiID idIn(const ImGuiWindow* window, std::initializer_list<const char*> path) {
        return idUnder(window->ID, path);
    }
    static ImGuiID idUnder(ImGuiID scope, std::initializer_list<const char*> path) {
        for (const char* name : path) {
            scope = ImHashStr(name, 0, scope);
        }
        return scope;
    }

    static ImGuiID hoveredAt(ImVec2 position) {
        ImGui::GetIO().MousePos = position;
        frame();
        return ImGui::GetCurrentContext()->HoveredId;
    }

    // Slides the mouse down a column of the window, 40 pixels in from its left edge, where every
    // tool box item lies, until the item `id` is under it.
    static ImVec2 findInColumn(const ImGuiWindow* window, ImGuiID id) {
        const float x = window->Pos.x + 40.0f;
        for (float y = window->Pos.y; y < window->Pos.y + window->Size.y; y += 2.0f) {
            if (hoveredAt(ImVec2(x, y)) == id) {
                return ImVec2(x, y);
            }
        }
        ADD_FAILURE() << "item not found in the column of " << window->Name;
        return ImVec2(-100.0f, -100.0f);
    }

    // Slides the mouse along a row of the window until the item `id` is under it.
    static ImVec2 findInRow(const ImGuiWindow* window, float y, ImGuiID id) {
        for (float x = window->Pos.x; x < window->Pos.x + window->Size.x; x += 2.0f) {
            if (hoveredAt(ImVec2(x, y)) == id) {
                return ImVec2(x, y);
            }
        }
        ADD_FAILURE() << "item not found in the row y = " << y << " of " << window->Name;
        return ImVec2(-100.0f, -100.0f);
    }

    // Slides the mouse over the whole window, row by row, until the item `id` is under it.
    static ImVec2 findInWindow(const ImGuiWindow* window, ImGuiID id) {
        for (float y = window->Pos.y; y < window->Pos.y + window->Size.y; y += 3.0f) {
            for (float x = window->Pos.x; x < window->Pos.x + window->Size.x; x += 3.0f) {
                if (hoveredAt(ImVec2(x, y)) == id) {
                    return ImVec2(x, y);
                }
            }
        }
        ADD_FAILURE() << "item not found in " << window->Name;
        return ImVec2(-100.0f, -100.0f);
    }

    static void click(ImVec2 position, bool withCtrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        io.KeyCtrl = withCtrl;
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        io.KeyCtrl = false;
        frame();
    }

    // Clicks row `row` of the open combo or menu list; its items are single lines of text.
    static void clickListRow(int row) {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        ASSERT_GT(g.OpenPopupStack.Size, 0);
        const ImGuiWindow* list = g.OpenPopupStack.back().Window;
        ASSERT_NE(list, nullptr);
        const float rowHeight = g.FontSize + g.Style.ItemSpacing.y;
        click(ImVec2(list->DC.CursorStartPos.x + 10.0f,
                     list->DC.CursorStartPos.y + row * rowHeight + g.FontSize * 0.5f));
    }

    // Picks item `row` of a mode selector ("Static", "Data dependent", ...).
    void chooseMode(const char* idScope, int row) {
        click(findInColumn(toolBox(), idIn(toolBox(), {idScope, "Mode"})));
        frame();  // a popup is laid out unseen in its first frame
        clickListRow(row);
        frame();
    }

    // Opens a menu of the tool box's menu bar (closing one that is open) and returns its list.
    static const ImGuiWindow* openMenu(const char* menu) {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.Size > 0) {
            click(ImVec2(600.0f, 600.0f));  // in the scene, outside every window
        }
        const ImGuiWindow* window = toolBox();
        const float menuBarY = window->Pos.y + window->MenuBarHeight() * 0.5f;
        click(findInRow(window, menuBarY, idIn(window, {"##menubar", menu})));
        frame();  // a popup is laid out unseen in its first frame
        return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
    }

    // Closes every open popup, the modal file browser among them, as its own buttons would.
    static void closePopups() {
        ImGui::ClosePopupToLevel(0, true);
        frame();
    }

    // Clicks the item `id` of an open menu list, found by sliding down the list.
    static void clickMenuItem(const ImGuiWindow* list, ImGuiID id) { click(findInColumn(list, id)); }

    // Clicks a section header, then lets the tool box fit its width to the changed content.
    static void openHeader(const char* header) {
        click(findInColumn(toolBox(), idIn(toolBox(), {header})));
        for (int i = 0; i < 12; ++i) {
            frame();
        }
    }

    // Frames until a window that fits its size to its content (the statistics and datasets
    // windows) has taken its new size and its clipping has followed: one frame late each.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            frame();
        }
    }

    static float rightEdge(const ImGuiWindow* window) { return window->Pos.x + window->Size.x; }
};

std::unique_ptr<Scene> ToolBoxTest::scene;
UserMessages ToolBoxTest::messages;
const BackgroundLoader* ToolBoxTest::loader = nullptr;
std::vector<UserRequest> ToolBoxTest::asked;
std::optional<PictureProgress> ToolBoxTest::picture;
double ToolBoxTest::drawnFraction = 1.0;
int64_t ToolBoxTest::drawnPolylines = 0;

// Fails unless every part occurs in text, each after the one before.
void expectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t position = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, position);
        ASSERT_NE(found, std::string::npos) << '"' << part << "\" missing or out of order in:\n" << text;
        position = found + part.size();
    }
}

void expectAbsent(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        EXPECT_EQ(text.find(part), std::string::npos) << '"' << part << "\" shown in:\n" << text;
    }
}

const char* actionName(UserAction action) {
    static const char* const names[] = {"LoadFile",       "AddFile",       "RemoveDataset", "SetVisible",
                                        "SetStaticColor", "UseMapping",    "SelectDataset", "ChooseValue",   "ShowGroup",
                                        "SaveScreenshot", "SaveScreenshotAs", "RecordTurntable", "CancelPicture",
                                        "FrameScene",     "ResetView",     "ResetSettings", "CancelLoad",
                                        "DismissMessage", "MoveSlabForward", "MoveSlabBack"};
    return names[int(action)];
}

// The actions of requests, by name, for messages that say what was asked instead.
std::vector<std::string> actionsOf(const std::vector<UserRequest>& requests) {
    std::vector<std::string> names;
    for (const UserRequest& request : requests) {
        names.push_back(actionName(request.action));
    }
    return names;
}

// Expects exactly one request, of action, and returns it (a default request when there is none).
UserRequest onlyRequest(const std::vector<UserRequest>& requests, UserAction action) {
    EXPECT_EQ(actionsOf(requests), std::vector<std::string>{actionName(action)});
    return requests.size() == 1 ? requests[0] : UserRequest{};
}

TEST_F(ToolBoxTest, InitialSectionsShowTheStaticWidgetsWithTheInitialValues) {
    const std::string text = toolBoxText();
    expectInOrder(text, {"File  View\n", "Background\n", "R:255", "0.200", "Gradient\n",
                         "Debug Properties\n", "Vertex Color\n", "Static", "Mode\n", "Color\n",
                         "Vertex Transparency\n", "Static", "Mode\n", "0.500", "Alpha\n",
                         "Vertex Radius\n", "Static", "Mode\n", "0.001", "Alpha\n",
                         "Lighting & Material\n"});
    expectAbsent(text, {"Main Render Pass Enabled", "Layer", "Min-Color", "Max-Color", "Invert",
                        "Bounds", "Ambient Light", "Directional Light", "Material Constants"});
    expectInOrder(drawnText(statistics()), {"Statistics\n"});
    expectAbsent(drawnText(statistics()), {"Dataset Information"});

    resizeClientArea(1024, 1400);
    openHeader("Debug Properties");
    openHeader("Lighting & Material");
    expectInOrder(toolBoxText(), {"Debug Properties\n", "Main Render Pass Enabled\n",
                                  "Billboard-Clipping\n", "Billboard-Shading\n", "Resolve K-Buffer\n",
                                  "8", "Layer\n", "Vertex Color\n", "Lighting & Material\n",
                                  "Ambient Light\n", "A:255", "Color\n", "Directional Light\n",
                                  "1.000", "Intensity\n", "A:255", "Color\n", "-0.700", "-0.600",
                                  "-0.300", "Direction\n", "Material Constants\n", "0.500", "1.000",
                                  "0.500", "Amb/Dif/Spec\n", "32.000", "Shininess\n"});

    renderSettings.mainPassEnabled = false;
    const std::string withoutMainPass = toolBoxText();
    expectInOrder(withoutMainPass, {"Main Render Pass Enabled\n", "Resolve K-Buffer\n"});
    expectAbsent(withoutMainPass, {"Billboard-Clipping", "Billboard-Shading"});
}

// Each clipping plane and the slab shows its plane, position and flip (or thickness) only while
// it is on.
TEST_F(ToolBoxTest, ClippingSectionsShowTheirPlacementWhileOn) {
    resizeClientArea(1024, 1400);
    openHeader("Clipping");
    const std::string off = toolBoxText();
    expectInOrder(off, {"Clipping\n", "Clip Plane 1\n", "On\n", "Clip Plane 2\n", "Clip Plane 3\n", "Slab\n", "On\n",
                        "PageUp / PageDown move the slab\n"});
    expectAbsent(off, {"Plane\n", "Position", "Flip", "Thickness"});

    renderSettings.clip0Enabled = true;
    renderSettings.clip0Position = 0.25f;
    renderSettings.slabEnabled = true;
    renderSettings.slabThickness = 0.125f;
    for (int i = 0; i < 12; ++i) {
        frame();  // the tool box fits its width to the longer rows
    }
    expectInOrder(toolBoxText(), {"Clip Plane 1\n", "On\n", "x", "Plane\n", "0.25", "Position\n", "Flip\n",
                                  "Clip Plane 2\n", "Slab\n", "On\n", "Facing the camera", "Plane\n", "1.5",
                                  "Position\n", "0.125", "Thickness\n"});
}

TEST_F(ToolBoxTest, ToolBoxSpansTheClientHeightAndStatisticsHugTheRightEdgeAfterAResize) {
    EXPECT_EQ(toolBox()->Pos.x, -1.0f);
    EXPECT_EQ(toolBox()->Pos.y, -1.0f);
    EXPECT_EQ(toolBox()->Size.y, 770.0f);
    EXPECT_EQ(rightEdge(statistics()), 1025.0f);
    EXPECT_EQ(statistics()->Pos.y, -1.0f);

    resizeClientArea(800, 600);
    frame();
    EXPECT_EQ(rightEdge(statistics()), 801.0f);
    frame();
    EXPECT_EQ(toolBox()->Size.y, 602.0f);
    EXPECT_EQ(toolBox()->Pos.x, -1.0f);
    EXPECT_EQ(toolBox()->Pos.y, -1.0f);
    EXPECT_EQ(rightEdge(statistics()), 801.0f);
    EXPECT_EQ(statistics()->Pos.y, -1.0f);
}

TEST_F(ToolBoxTest, InvertColorsTwiceRestoresBothColours) {
    renderSettings.colorMode = MappingMode::LengthDependent;
    const RenderSettings before = renderSettings;
    const ImVec2 button = findInColumn(toolBox(), idIn(toolBox(), {"VC", "Invert colors"}));

    click(button);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(renderSettings.minColor[i], before.maxColor[i]);
        EXPECT_EQ(renderSettings.maxColor[i], before.minColor[i]);
    }
    EXPECT_EQ(renderSettings.staticAlpha, before.staticAlpha);
    EXPECT_EQ(renderSettings.staticRadius, before.staticRadius);

    click(button);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(renderSettings.minColor[i], before.minColor[i]);
        EXPECT_EQ(renderSettings.maxColor[i], before.maxColor[i]);
    }
}

TEST_F(ToolBoxTest, ModeSwitchedBackToStaticShowsTheValueItHadBefore) {
    renderSettings.staticAlpha = 0.375f;

    chooseMode("VT", 1);
    EXPECT_EQ(renderSettings.transparencyMode, MappingMode::DataDependent);
    const std::string mapped = toolBoxText();
    expectInOrder(mapped, {"Vertex Transparency\n", "Data dependent", "Mode\n", "0.500", "0.800",
                           "Bounds\n", "Invert\n", "Vertex Radius\n", "Static", "Mode\n", "0.001",
                           "Alpha\n"});
    expectAbsent(mapped, {"0.375"});

    chooseMode("VT", 0);
    EXPECT_EQ(renderSettings.transparencyMode, MappingMode::Static);
    EXPECT_EQ(renderSettings.staticAlpha, 0.375f);
    const std::string restored = toolBoxText();
    expectInOrder(restored, {"Vertex Transparency\n", "Static", "Mode\n", "0.375", "Alpha\n",
                             "Vertex Radius\n"});
    expectAbsent(restored, {"Bounds", "0.800"});

    chooseMode("VR", 3);
    EXPECT_EQ(renderSettings.radiusMode, MappingMode::CurvatureDependent);
    expectInOrder(toolBoxText(), {"Vertex Radius\n", "Curvature dependent", "Mode\n", "0.0010",
                                  "0.0020", "Bounds\n", "Invert\n"});
    EXPECT_EQ(renderSettings.transparencyMode, MappingMode::Static);
}

// Ctrl+click turns a slider into a text field whose value the slider itself does not limit.
class LayerEntryTest : public ToolBoxTest,
                       public ::testing::WithParamInterface<std::pair<const char*, int32_t>> {};

TEST_P(LayerEntryTest, TypedLayerCountIsKeptWithinTheKBuffer) {
    const auto& [typed, expected] = GetParam();
    openHeader("Debug Properties");
    click(findInColumn(toolBox(), idIn(toolBox(), {"Layer"})), true);
    for (const char* c = typed; *c != '\0'; ++c) {
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
    }
    frame();
    EXPECT_EQ(renderSettings.layerCount, expected);
    frame();
    EXPECT_EQ(renderSettings.layerCount, expected);
}

INSTANTIATE_TEST_SUITE_P(Typed, LayerEntryTest,
                         ::testing::Values(std::make_pair("99", 16), std::make_pair("17", 16),
                                           std::make_pair("0", 1), std::make_pair("-7", 1),
                                           std::make_pair("12", 12)));

TEST_F(ToolBoxTest, FrameRateHistoryKeepsTheLast90Samples) {
    std::vector<float> frameRates;
    for (int i = 0; i < 120; ++i) {
        ImGui::GetIO().DeltaTime = 0.001f * float(5 + i % 37);
        frame();
        frameRates.push_back(ImGui::GetIO().Framerate);
        ASSERT_LE(frameRateHistory.size(), frameRateHistoryLength);
    }
    ASSERT_EQ(frameRateHistory.size(), 90u);
    EXPECT_EQ(frameRateHistory, std::vector<float>(frameRates.end() - 90, frameRates.end()));

    char frameRate[64];
    std::snprintf(frameRate, sizeof frameRate, "%f\n", ImGui::GetIO().Framerate);
    expectInOrder(drawnText(statistics()), {"Statistics\n", frameRate});
}

TEST_F(ToolBoxTest, ClosedStatisticsStayClosedAndStopSampling) {
    const ImGuiWindow* window = statistics();
    const ImGuiID closeButton = idIn(window, {"#CLOSE"});
    click(findInRow(window, window->Pos.y + ImGui::GetFrameHeight() * 0.5f, closeButton));
    EXPECT_FALSE(showStatistics);

    const size_t samples = frameRateHistory.size();
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(frameRateHistory.size(), samples);
    EXPECT_FALSE(showStatistics);
    EXPECT_FALSE(statistics()->Active);
}

// count polylines of verticesEach vertices along a diagonal of the unit cube, which a scene can
// upload.
std::vector<Polyline> shortPolylines(int count, int verticesEach = 2) {
    std::vector<Polyline> polylines(static_cast<size_t>(count));
    for (Polyline& polyline : polylines) {
        for (int vertex = 0; vertex < verticesEach; ++vertex) {
            const float t = 0.25f + 0.5f * float(vertex) / float(verticesEach - 1);
            polyline.push_back(LineVertex{{t, t, 0.5f}, t, 0.0f});
        }
    }
    return polylines;
}

// The figures are set by hand; only the polylines' count matters to them.
LineDataset describedDataset(int32_t lineCount) {
    LineDataset dataset;
    dataset.fileName = "scan 100% of a rather long name.obj";
    dataset.polylines = shortPolylines(3);
    dataset.lineCount = lineCount;
    dataset.vertexCount = 20;
    const float boundsMin[3] = {0.125f, 0.25f, 0.5f};
    const float boundsMax[3] = {0.875f, 0.75f, 0.5f};
    std::copy(boundsMin, boundsMin + 3, dataset.boundsMin);
    std::copy(boundsMax, boundsMax + 3, dataset.boundsMax);
    dataset.dataMin = 0.25f;
    dataset.dataMax = 0.75f;
    dataset.loadingTime = 0.0126f;
    dataset.preprocessTime = 1.5f;
    return dataset;
}

TEST_F(ToolBoxTest, DatasetInformationShowsTheFiguresWithTheirFormats) {
    const float widthWithoutData = statistics()->Size.x;
    addDataset("/data/scan.obj", describedDataset(7));
    settle();
    expectInOrder(statisticsText(), {"Statistics\n",
                                     "Dataset Information\n",
                                     "File:             scan 100% of a rather long name.obj\n",
                                     "Line-Count:       7\n",
                                     "Polyline-Count:   3\n",
                                     "Vertex-Count:     20\n",
                                     "Dimensions:       0.8 x 0.5 x 0.0\n",
                                     "Data-Bounds:  0.25000 - 0.75000\n",
                                     "Loading-Time:     0.013 s\n",
                                     "Preprocess-Time:  1.500 s\n",
                                     "Visible: 1 of 1 datasets, 3 polylines, 20 vertices\n"});
    EXPECT_GT(statistics()->Size.x, widthWithoutData);
    EXPECT_EQ(rightEdge(statistics()), 1025.0f);
}

// A file fitted into the unit cube shows its own bounds and data range below the fitted ones.
TEST_F(ToolBoxTest, DatasetInformationOfAFittedFileShowsItsOriginalFigures) {
    addDataset("/data/scan.obj", describedDataset(7));
    settle();
    expectAbsent(statisticsText(), {"Original-"});

    LineDataset fitted = describedDataset(7);
    fitted.fitted = true;
    const double boundsMin[3] = {-60.0, 20.5, -75.0};
    const double boundsMax[3] = {90.0, 170.0, 1e6};
    std::copy(boundsMin, boundsMin + 3, fitted.originalBoundsMin);
    std::copy(boundsMax, boundsMax + 3, fitted.originalBoundsMax);
    fitted.originalDataMin = 0.3;
    fitted.originalDataMax = 2.8;
    addDataset("/data/scan.vtk", std::move(fitted));
    settle();
    expectInOrder(statisticsText(), {"Data-Bounds:  0.25000 - 0.75000\n",
                                     "Original-Bounds:  (-60, 20.5, -75) - (90, 170, 1e+06)\n",
                                     "Original-Data:    0.3 - 2.8\n", "Loading-Time:",
                                     "Visible: 2 of 2 datasets, 6 polylines, 40 vertices\n"});
}

// A name that is not UTF-8 shows U+FFFD (drawn as the font's '?') in place of the bad byte and
// keeps the rest; a name of the longest length a file system allows is elided in the middle, so
// the windows stay on screen. The datasets window shows the name the same way, and stays on screen
// when the longer name comes after it was laid out for the shorter one.
TEST_F(ToolBoxTest, DatasetFileNameIsShownAsValidTextThatFitsOnScreen) {
    const struct {
        std::string fileName;
        const char* shown;  // pattern of the name
    } cases[] = {{"caf\xE9.obj", "caf\\?\\.obj\n"}, {std::string(251, 'n') + ".obj", "n+\\.\\.\\.n+\\.obj\n"}};
    for (const auto& shownCase : cases) {
        SCOPED_TRACE(shownCase.shown);
        scene->clear();
        LineDataset dataset = describedDataset(7);
        dataset.fileName = shownCase.fileName;
        addDataset("/data/" + shownCase.fileName, std::move(dataset));
        settle();
        const std::string text = statisticsText();
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("File: +") + shownCase.shown))) << text;
        EXPECT_GE(statistics()->Pos.x, 0.0f);
        EXPECT_EQ(rightEdge(statistics()), 1025.0f);
        const std::string listed = datasetsText();
        EXPECT_TRUE(std::regex_search(listed, std::regex(std::string("^Datasets\n *") + shownCase.shown))) << listed;
        EXPECT_GE(datasetsWindow()->Pos.x, 0.0f);
        EXPECT_LE(rightEdge(datasetsWindow()), 1025.0f);
    }
}

TEST_F(ToolBoxTest, DatasetInformationNeedsAPositiveLineCount) {
    for (int32_t lineCount : {0, -1}) {
        scene->clear();
        addDataset("/data/scan.obj", describedDataset(lineCount));
        settle();
        const std::string text = statisticsText();
        expectInOrder(text, {"Statistics\n", "Visible: 1 of 1 datasets"});
        expectAbsent(text, {"Dataset Information", "File:", "Line-Count:"});
    }
}

// A dataset of polylineCount polylines of four vertices each (one line each), named name.
LineDataset namedDataset(const std::string& name, int polylineCount) {
    LineDataset dataset;
    dataset.fileName = name;
    dataset.polylines = shortPolylines(polylineCount, 4);
    dataset.vertexCount = 4 * polylineCount;
    dataset.lineCount = polylineCount;
    std::fill(dataset.boundsMin, dataset.boundsMin + 3, 0.25f);
    std::fill(dataset.boundsMax, dataset.boundsMax + 3, 0.75f);
    dataset.dataMin = 0.0f;
    dataset.dataMax = 1.0f;
    return dataset;
}

// The identifier scope of one dataset's row in the datasets window.
ImGuiID rowScope(const ImGuiWindow* window, DatasetId id) {
    const int scope = int(id);
    return ImHashData(&scope, sizeof scope, window->ID);
}

// Every dataset is listed in the order added, with its name and counts; the statistics show the
// selected one and the totals of the visible ones. Every widget of a row returns its request for
// that row's dataset and changes nothing itself.
TEST_F(ToolBoxTest, DatasetsWindowListsTheDatasetsAndReturnsTheRequestsOfEachRow) {
    frame();
    EXPECT_EQ(drawnText(datasetsWindow()), "") << "no window without a dataset";
    const DatasetId flow = addDataset("/data/flow.obj", namedDataset("flow.obj", 3));
    const DatasetId tracts = addDataset("/data/tracts.tck", namedDataset("tracts.tck", 5));
    const DatasetId longName =
        addDataset("/data/long.obj", namedDataset(std::string(200, 'n') + ".obj", 1));
    settle();
    const std::string listed = datasetsText();
    expectInOrder(listed, {"Datasets\n", "flow.obj\n", "12 vertices, 3 polylines\n", "mapped", "Remove\n",
                           "tracts.tck\n", "20 vertices, 5 polylines\n", "mapped", "Remove\n", "...",
                           "4 vertices, 1 polylines\n", "mapped", "Remove\n"});
    EXPECT_TRUE(std::regex_search(listed, std::regex("n+\\.\\.\\.n+\\.obj\n"))) << listed;
    EXPECT_LT(datasetsWindow()->Size.x, 500.0f) << "the long name is elided";
    // The dataset added last is selected.
    expectInOrder(statisticsText(), {"File:             ", "...", "Polyline-Count:   1\n",
                                     "Visible: 3 of 3 datasets, 9 polylines, 36 vertices\n"});

    const ImGuiWindow* window = datasetsWindow();
    const ImGuiID tractsRow = rowScope(window, tracts);
    click(findInWindow(window, idUnder(tractsRow, {"tracts.tck"})));
    EXPECT_EQ(onlyRequest(take(), UserAction::SelectDataset).dataset, tracts);

    click(findInWindow(window, idUnder(tractsRow, {"##visible"})));
    UserRequest hide = onlyRequest(take(), UserAction::SetVisible);
    EXPECT_EQ(hide.dataset, tracts);
    EXPECT_FALSE(hide.visible);
    EXPECT_TRUE(scene->find(tracts)->visible) << "the scene is the shell's to change";

    click(findInWindow(window, idUnder(rowScope(window, flow), {"Remove"})));
    EXPECT_EQ(onlyRequest(take(), UserAction::RemoveDataset).dataset, flow);
    EXPECT_EQ(scene->datasets().size(), 3u);

    // The swatch opens a colour picker; a click in its square picks a colour for the dataset.
    click(findInWindow(window, idUnder(tractsRow, {"##color", "##ColorButton"})));
    frame();  // a popup is laid out unseen in its first frame
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_GT(g.OpenPopupStack.Size, 0);
    const ImGuiWindow* picker = g.OpenPopupStack.back().Window;
    take();
    click(findInWindow(picker, idIn(picker, {"##picker", "sv"})));
    const std::vector<UserRequest> colored = take();
    ASSERT_FALSE(colored.empty());
    for (const UserRequest& request : colored) {
        EXPECT_EQ(request.action, UserAction::SetStaticColor);
        EXPECT_EQ(request.dataset, tracts);
    }
    const std::array<float, 3> color = colored.back().color;
    EXPECT_NE(color, (std::array<float, 3>{1.0f, 1.0f, 1.0f})) << "a colour other than the swatch's";
    click(ImVec2(600.0f, 700.0f));  // closes the picker

    // Hidden and coloured as the shell would make it: the row offers "use the mapping", and the
    // totals count only what is visible.
    scene->setVisible(tracts, false);
    scene->setStaticColor(tracts, color.data());
    settle();
    // The descenders of "mapping" reach below the small button, which cuts them off.
    expectInOrder(datasetsText(), {"flow.obj\n", "mapped", "tracts.tck\n", "use the ma", "Remove\n"});
    expectInOrder(statisticsText(), {"Visible: 2 of 3 datasets, 4 polylines, 16 vertices\n"});
    take();
    click(findInWindow(window, idUnder(tractsRow, {"use the mapping"})));
    EXPECT_EQ(onlyRequest(take(), UserAction::UseMapping).dataset, tracts);
    click(findInWindow(window, idUnder(tractsRow, {"##visible"})));
    hide = onlyRequest(take(), UserAction::SetVisible);
    EXPECT_EQ(hide.dataset, tracts);
    EXPECT_TRUE(hide.visible) << "the box of a hidden dataset shows it again";

    // The statistics follow the selection.
    scene->select(flow);
    settle();
    expectInOrder(statisticsText(), {"File:             flow.obj\n", "Polyline-Count:   3\n",
                                     "Visible: 2 of 3 datasets"});
    // The selected one removed, the last one left is shown, hidden or not.
    scene->remove(longName);
    scene->remove(flow);
    settle();
    expectInOrder(statisticsText(), {"File:             tracts.tck\n",
                                     "Visible: 0 of 1 datasets, 0 polylines, 0 vertices\n"});
}

TEST_F(ToolBoxTest, LoadAndAddDataFileOpenTheFileBrowser) {
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        openMenu("File");
        clickListRow(row);
        frame();
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        ASSERT_EQ(g.OpenPopupStack.Size, 1);
        EXPECT_EQ(g.OpenPopupStack.back().Window, ImGui::FindWindowByName(fileBrowser.popupId.c_str()));
        closePopups();
    }
    EXPECT_TRUE(take().empty()) << "opening the browser asks for nothing yet";
}

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (fs::temp_directory_path() / "filumen-toolbox-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// What the dialog leaves behind when the user double-clicks `name` in `directory`.
void confirmInBrowser(const fs::path& directory, const std::string& name) {
    fileBrowser.currentDirectory = directory;
    fileBrowser.selection = {name};
    fileBrowser.confirmed = true;
}

// The browser serves both items: a file confirmed in it is asked for, once and by its full path,
// as what the item that opened the browser is for; the selection is cleared.
TEST_F(ToolBoxTest, AFileConfirmedInTheBrowserIsAskedForOnceAsTheMenuItemSays) {
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.path.empty());
    const struct {
        int row;
        UserAction action;
    } cases[] = {{1, UserAction::AddFile}, {0, UserAction::LoadFile}, {1, UserAction::AddFile}};
    for (const auto& item : cases) {
        SCOPED_TRACE(actionName(item.action));
        openMenu("File");
        clickListRow(item.row);
        frame();
        take();
        confirmInBrowser(directory.path, "scan.obj");
        frame();
        frame();
        const UserRequest request = onlyRequest(take(), item.action);
        EXPECT_EQ(request.path, (directory.path / "scan.obj").string());
        EXPECT_FALSE(fileBrowser.hasSelected());
        closePopups();
        take();
    }
}

// The messages at the top, in order, each with a "Dismiss" that asks for its own index to go.
TEST_F(ToolBoxTest, MessagesAreShownInOrderAndDismissAsksForTheirIndex) {
    messages.report(MessageKind::LoadFailure, "file missing.obj does not exist");
    messages.report(MessageKind::LoadWarning, "file cut.vtk ends early");
    messages.report(MessageKind::Screenshot, "Screenshot saved: /data/helices-20250101-120000.png");
    expectInOrder(toolBoxText(), {"File  View\n", "file missing.obj does not exist\n", "Dismiss\n",
                                  "file cut.vtk ends early\n", "Dismiss\n", "Screenshot saved:",
                                  "/data/helices-20250101-120000.png\n", "Dismiss\n", "Background\n"});
    for (size_t index : {size_t(1), size_t(2), size_t(0)}) {
        const int scope = int(index);
        click(findInColumn(toolBox(), ImHashStr("Dismiss", 0, ImHashData(&scope, sizeof scope, toolBox()->ID))));
        EXPECT_EQ(onlyRequest(take(), UserAction::DismissMessage).message, index);
    }
    EXPECT_EQ(messages.list().size(), 3u) << "the messages are the shell's to change";

    messages.dismiss(0);
    const std::string text = toolBoxText();
    expectInOrder(text, {"File  View\n", "file cut.vtk ends early\n", "Dismiss\n", "Screenshot saved:"});
    expectAbsent(text, {"missing.obj"});
}

// While a load runs the tool box shows its file, the megabytes read of the file's size and the rate,
// and a "Cancel" button that asks for the cancel; once asked, "Cancelling ..." takes its place.
TEST_F(ToolBoxTest, ARunningLoadShowsItsProgressAndCancelAsksForTheCancel) {
    constexpr uint64_t megabyte = 1024 * 1024;
    std::atomic<bool> reading{false};
    BackgroundLoader running([&](LineDataset&, const std::string&, const std::string&, LoadProgress* progress) {
        progress->fileSize = 400 * megabyte;
        progress->bytesProcessed = 100 * megabyte;
        reading = true;
        while (!progress->cancelRequested) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        throw LoadCancelled();
    });
    loader = &running;
    expectAbsent(toolBoxText(), {"Loading", "Cancel"});

    running.start("/data/big scan.obj");
    while (!reading) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    expectInOrder(toolBoxText(), {"View\n", "Reading big scan.obj\n", "100.0 / 400.0 MB, ", " MB/s\n", "Cancel\n",
                                  "Background\n"});

    click(findInColumn(toolBox(), idIn(toolBox(), {"Cancel"})));
    onlyRequest(take(), UserAction::CancelLoad);
    EXPECT_FALSE(running.figures().cancelling) << "the cancel is the shell's to carry out";

    running.cancel();
    expectInOrder(toolBoxText(), {"Reading big scan.obj\n", "Cancelling ...\n", "Background\n"});
    std::optional<FinishedLoad> finished;
    while (!finished) {
        finished = running.takeFinished();
    }
    EXPECT_EQ(finished->outcome, LoadOutcome::Cancelled);
    expectAbsent(toolBoxText(), {"Loading", "Cancel"});
    loader = nullptr;
}

ImGuiID recentFileItem(const ImGuiWindow* list, int index, const char* name) {
    return ImHashStr(name, 0, ImHashData(&index, sizeof index, list->ID));
}

// Once the file is read the bar stays full while the dataset is measured and put on the GPU:
// the phase takes the place of the megabytes, so the load never looks stuck at 100 %.
TEST_F(ToolBoxTest, ALoadPastItsReadingShowsItsPhase) {
    for (const LoadPhase phase : {LoadPhase::Measuring, LoadPhase::Uploading}) {
        const std::string label = loadPhaseLabel(phase);
        SCOPED_TRACE(label);
        std::atomic<bool> reached{false};
        BackgroundLoader running([&](LineDataset&, const std::string&, const std::string&, LoadProgress* progress) {
            progress->fileSize = 1024;
            progress->bytesProcessed = 1024;
            setLoadPhase(progress, phase);
            reached = true;
            while (!progress->cancelRequested) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            throw LoadCancelled();
        });
        loader = &running;
        running.start("/data/scan.obj");
        while (!reached) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::string text = toolBoxText();
        expectInOrder(text, {label + " scan.obj\n", label + " ...\n", "Cancel\n"});
        expectAbsent(text, {"MB/s"});
        running.cancelAndWait();
        loader = nullptr;
    }
}

// A file with several value arrays offers them in a "Value" list; choosing another asks for the
// file to be read again with it. A file with one names it; a file with none shows nothing.
TEST_F(ToolBoxTest, DatasetsWindowOffersTheValueArraysOfTheFile) {
    LineDataset tracts = namedDataset("tracts.trk", 2);
    tracts.valueNames = {"fa", "md", "colors"};
    tracts.valueName = "fa";
    LineDataset flow = namedDataset("flow.vtk", 2);
    flow.valueNames = {"speed"};
    flow.valueName = "speed";
    const DatasetId tractsId = addDataset("/data/tracts.trk", std::move(tracts));
    addDataset("/data/flow.vtk", std::move(flow));
    addDataset("/data/plain.obj", namedDataset("plain.obj", 1));
    settle();
    const std::string listed = datasetsText();
    expectInOrder(listed, {"tracts.trk\n", "fa", "Value\n", "flow.vtk\n", "Value: speed\n", "plain.obj\n"});
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 'V'), 2) << "no value line for plain.obj:\n" << listed;

    const ImGuiWindow* window = datasetsWindow();
    click(findInWindow(window, idUnder(rowScope(window, tractsId), {"Value"})));
    frame();  // a popup is laid out unseen in its first frame
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_GT(g.OpenPopupStack.Size, 0);
    const ImGuiWindow* list = g.OpenPopupStack.back().Window;
    take();
    const int second = 1;  // the entries are told apart by their index
    click(findInWindow(list, idUnder(ImHashData(&second, sizeof second, list->ID), {"md"})));
    const UserRequest chosen = onlyRequest(take(), UserAction::ChooseValue);
    EXPECT_EQ(chosen.dataset, tractsId);
    EXPECT_EQ(chosen.valueName, "md");
    EXPECT_EQ(scene->find(tractsId)->data.valueName, "fa") << "reading it again is the shell's to do";
}

// A file with groups (TRX) offers each, with its size, as a dataset of its own.
TEST_F(ToolBoxTest, DatasetsWindowOffersTheGroupsOfAFile) {
    LineDataset tracts = namedDataset("tracts.trx", 3);
    tracts.groups = {{"left", {0, 1}}, {"right", {2}}};
    const DatasetId tractsId = addDataset("/data/tracts.trx", std::move(tracts));
    addDataset("/data/plain.obj", namedDataset("plain.obj", 1));
    settle();
    const ImGuiWindow* window = datasetsWindow();
    click(findInWindow(window, idUnder(rowScope(window, tractsId), {"Show group"})));
    frame();  // a popup is laid out unseen in its first frame
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_GT(g.OpenPopupStack.Size, 0);
    const ImGuiWindow* list = g.OpenPopupStack.back().Window;
    expectInOrder(drawnText(list), {"left (2 polylines)", "right (1 polylines)"});
    take();
    const int second = 1;
    click(findInWindow(list, idUnder(ImHashData(&second, sizeof second, list->ID), {"right (1 polylines)"})));
    const UserRequest chosen = onlyRequest(take(), UserAction::ShowGroup);
    EXPECT_EQ(chosen.dataset, tractsId);
    EXPECT_EQ(chosen.group, 1u);
}

TEST_F(ToolBoxTest, ViewMenuAsksToFrameTheVisibleDatasetsAndToResetTheViewOrTheSettings) {
    // Without a visible dataset "Frame Dataset" is disabled.
    const ImGuiWindow* menu = openMenu("View");
    ASSERT_NE(menu, nullptr);
    expectInOrder(drawnText(menu), {"Frame Dataset", "F\n", "Reset View", "Home\n", "Reset Settings\n"});
    clickListRow(0);
    EXPECT_TRUE(take().empty());

    const DatasetId only = addDataset("/data/flow.obj", namedDataset("flow.obj", 2));
    openMenu("View");
    clickListRow(0);
    onlyRequest(take(), UserAction::FrameScene);

    scene->setVisible(only, false);
    openMenu("View");
    clickListRow(0);
    EXPECT_TRUE(take().empty()) << "a hidden dataset is not framed";

    openMenu("View");
    clickListRow(1);
    onlyRequest(take(), UserAction::ResetView);

    renderSettings.staticRadius = 0.01f;
    openMenu("View");
    clickListRow(2);
    onlyRequest(take(), UserAction::ResetSettings);
    EXPECT_EQ(renderSettings.staticRadius, 0.01f) << "resetting them is the shell's to do";
}

TEST_F(ToolBoxTest, FileMenuAsksForScreenshotsAndShowsWhereTheyWent) {
    const ImGuiWindow* menu = openMenu("File");
    ASSERT_NE(menu, nullptr);
    const std::string text = drawnText(menu);
    expectInOrder(text, {"Load Data-File\n", "Add Data-File\n", "Save Screenshot", "F12\n", "No recent files\n"});
    expectAbsent(text, {"Add Recent File"});
    clickListRow(2);
    onlyRequest(take(), UserAction::SaveScreenshot);

    messages.report(MessageKind::Screenshot, "Screenshot saved: /data/helices-20250101-120000.png");
    // Wrapped to the tool box's width.
    expectInOrder(toolBoxText(),
                  {"File", "Screenshot saved:", "/data/helices-20250101-120000.png\n", "Dismiss\n", "Background\n"});
}

// "Save Screenshot As" offers multiples of the window's size; a picture under way shows its
// progress, and its "Cancel" asks for the cancel.
TEST_F(ToolBoxTest, SaveScreenshotAsAsksForAMultipleOfTheWindowAndShowsItsProgress) {
    const ImGuiWindow* menu = openMenu("File");
    ASSERT_NE(menu, nullptr);
    // Hovering the item opens the submenu.
    findInColumn(menu, idIn(menu, {"Save Screenshot As"}));
    frame();
    frame();
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 2);
    const ImGuiWindow* submenu = g.OpenPopupStack.back().Window;
    expectInOrder(drawnText(submenu), {"1x", "1024 x 768\n", "2x", "2048 x 1536\n", "4x", "4096 x 3072\n", "Save\n"});
    clickMenuItem(submenu, idIn(submenu, {"2x"}));
    const UserRequest request = onlyRequest(take(), UserAction::SaveScreenshotAs);
    EXPECT_EQ(request.width, 2048);
    EXPECT_EQ(request.height, 1536);

    picture = PictureProgress{"Saving screenshot 4096 x 3072", 12, 768};
    expectInOrder(toolBoxText(), {"View\n", "Saving screenshot 4096 x 3072\n", "12 / 768\n", "Cancel\n",
                                  "Background\n"});
    click(findInColumn(toolBox(), idIn(toolBox(), {"Cancel##picture"})));
    onlyRequest(take(), UserAction::CancelPicture);
}

// A recent file in the menu loads, in the "Add Recent File" submenu it is added.
TEST_F(ToolBoxTest, RecentFilesAreListedByNameAndAskedForAsALoadOrAnAdd) {
    rememberRecentFile("/data/old/flow.obj");
    rememberRecentFile("/data/new/flow.obj");

    const ImGuiWindow* menu = openMenu("File");
    ASSERT_NE(menu, nullptr);
    expectInOrder(drawnText(menu), {"Save Screenshot", "flow.obj", "/data/new\n", "flow.obj", "/data/old\n",
                                    "Add Recent File\n"});
    clickMenuItem(menu, recentFileItem(menu, 1, "flow.obj"));
    EXPECT_EQ(onlyRequest(take(), UserAction::LoadFile).path, "/data/old/flow.obj");

    menu = openMenu("File");
    ASSERT_NE(menu, nullptr);
    // Hovering the item opens the submenu.
    findInColumn(menu, idIn(menu, {"Add Recent File"}));
    frame();
    frame();
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 2);
    const ImGuiWindow* submenu = g.OpenPopupStack.back().Window;
    expectInOrder(drawnText(submenu), {"flow.obj", "/data/new\n", "flow.obj", "/data/old\n"});
    clickMenuItem(submenu, recentFileItem(submenu, 0, "flow.obj"));
    EXPECT_EQ(onlyRequest(take(), UserAction::AddFile).path, "/data/new/flow.obj");
    EXPECT_EQ(recentFiles, (std::vector<std::string>{"/data/new/flow.obj", "/data/old/flow.obj"}))
        << "the list changes only once a load succeeds";
}

// Names that are not UTF-8 show U+FFFD (drawn as the font's '?') in place of the bad byte in the
// messages and the recent files menu; a long name or folder in the menu loses its middle, so the
// menu stays on screen.
TEST_F(ToolBoxTest, MessagesAndRecentFilesShowNamesAsValidTextThatFitsOnScreen) {
    messages.report(MessageKind::LoadFailure, "file caf\xE9.obj does not exist");
    messages.report(MessageKind::Screenshot, "Screenshot saved: /data/caf\xE9.png");
    expectInOrder(toolBoxText(), {"File  View\n", "file caf?.obj does not exist\n", "Dismiss\n", "caf?.png\n",
                                  "Dismiss\n"});

    rememberRecentFile("/data/" + std::string(200, 'd') + "/" + std::string(200, 'n') + ".obj");
    rememberRecentFile("/data/r\xE9sults/caf\xE9.obj");
    const ImGuiWindow* menu = openMenu("File");
    ASSERT_NE(menu, nullptr);
    const std::string text = drawnText(menu);
    expectInOrder(text, {"Save Screenshot", "caf?.obj", "/data/r?sults\n"});
    EXPECT_TRUE(std::regex_search(text, std::regex("n+\\.\\.\\.n+\\.obj +/data/d+\\.\\.\\.d+\n"))) << text;
    EXPECT_LE(menu->Pos.x + menu->Size.x, float(clientWidth));
}

LineDataset datasetWithBounds() {
    LineDataset dataset;
    dataset.fileName = "bounds.obj";
    dataset.polylines = shortPolylines(2);
    dataset.vertexCount = 40;
    dataset.lineCount = 19;
    const float low[3] = {0.2f, 0.1f, 0.6f};
    const float high[3] = {0.4f, 0.9f, 0.7f};
    std::copy(low, low + 3, dataset.boundsMin);
    std::copy(high, high + 3, dataset.boundsMax);
    dataset.dataMin = 0.125f;
    dataset.dataMax = 0.75f;
    dataset.maxSegmentLength = 0.0625f;
    return dataset;
}

// The recent files and the browser's folder go through imgui.ini: read, with the limit and
// without repeats, and written back.
TEST_F(ToolBoxTest, RecentFilesAndTheBrowserFolderAreKeptInTheSettings) {
    installSessionSettingsHandler();
    TemporaryDirectory folder;
    ASSERT_FALSE(folder.path.empty());
    std::string ini = "[Window][Debug##Default]\nPos=60,60\n\n[Filumen][Session]\n";
    for (int file = 0; file < 12; ++file) {
        ini += "RecentFile=/data/" + std::to_string(file) + ".obj\n";
        if (file == 1) {
            ini += "RecentFile=/data/0.obj\nRecentFile=\n";
        }
    }
    ini += "BrowserFolder=" + folder.path.string() + "\n";
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    std::vector<std::string> expected;
    for (int file = 0; file < 10; ++file) {
        expected.push_back("/data/" + std::to_string(file) + ".obj");
    }
    EXPECT_EQ(recentFiles, expected);
    EXPECT_EQ(fileBrowser.currentDirectory, folder.path);

    rememberRecentFile("/data/5.obj");       // listed: moves to the top
    rememberRecentFile("/data/new.obj");     // new: the oldest drops out
    rememberRecentFile("/data/two\nlines");  // would break the file's lines: not kept
    rememberRecentFile("");
    expected.erase(expected.begin() + 5);
    expected.insert(expected.begin(), "/data/5.obj");
    expected.insert(expected.begin(), "/data/new.obj");
    expected.pop_back();
    EXPECT_EQ(recentFiles, expected);

    std::string written = "[Filumen][Session]\n";
    for (const std::string& file : expected) {
        written += "RecentFile=" + file + "\n";
    }
    written += "BrowserFolder=" + folder.path.string() + "\n";
    EXPECT_NE(std::string(ImGui::SaveIniSettingsToMemory()).find(written), std::string::npos)
        << ImGui::SaveIniSettingsToMemory();

    // A folder that is gone leaves the browser where it is.
    const fs::path shown = fileBrowser.currentDirectory;
    ImGui::LoadIniSettingsFromMemory("[Filumen][Session]\nBrowserFolder=/no/such/folder\n");
    EXPECT_EQ(fileBrowser.currentDirectory, shown);
    EXPECT_TRUE(recentFiles.empty()) << "reading the settings replaces the list";
}

// The legend's text, read back from the background draw list: the quantity, the high bound at the
// top of the bar, the low bound at its bottom.
TEST_F(ToolBoxTest, ColorLegendNamesTheMappedQuantityAndItsBounds) {
    struct Case {
        MappingMode mode;
        const char* text;
    };
    const Case cases[] = {
        {MappingMode::DataDependent, "Data value\n0.75\n0.125\n"},
        {MappingMode::LengthDependent, "Segment length\n0.0625\n0\n"},
        {MappingMode::CurvatureDependent, "Curvature\n1\n0\n"},
        {MappingMode::Static, ""},
    };
    const DatasetId plain = addDataset("/data/bounds.obj", datasetWithBounds());
    for (const Case& c : cases) {
        renderSettings.colorMode = c.mode;
        frame();
        EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), c.text) << mappingModeNames[int(c.mode)];
    }

    // A file in its own units was fitted into the unit cube: its bounds read in those units
    // (data from 10 to 50, the longest side 200 long).
    scene->remove(plain);
    LineDataset fitted = datasetWithBounds();
    fitted.fitted = true;
    fitted.originalDataMin = 10.0;
    fitted.originalDataMax = 50.0;
    std::fill(fitted.originalBoundsMin, fitted.originalBoundsMin + 3, 0.0);
    const double boundsMax[3] = {200.0, 50.0, 20.0};
    std::copy(boundsMax, boundsMax + 3, fitted.originalBoundsMax);
    const DatasetId fittedId = addDataset("/data/bounds.vtk", std::move(fitted));
    const Case fittedCases[] = {
        {MappingMode::DataDependent, "Data value\n40\n15\n"},
        {MappingMode::LengthDependent, "Segment length\n12.5\n0\n"},
    };
    for (const Case& c : fittedCases) {
        renderSettings.colorMode = c.mode;
        frame();
        EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), c.text) << "fitted, " << mappingModeNames[int(c.mode)];
    }

    renderSettings.colorMode = MappingMode::DataDependent;
    showColorLegend = false;
    frame();
    EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), "") << "hidden by its check box";
    showColorLegend = true;
    scene->setVisible(fittedId, false);
    frame();
    EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), "") << "no visible dataset, no bounds";
    scene->clear();
    frame();
    EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), std::string(openFileHint) + "\n")
        << "no dataset, no bounds: the empty view's hint alone";
}

// An empty view says, in one line in the middle of the view right of the tool box, how to open a
// file; not while a load runs, and not once a dataset is there, however hidden.
TEST_F(ToolBoxTest, AnEmptyViewSaysHowToOpenAFileUntilALoadRunsOrADatasetIsThere) {
    frame();
    const ImDrawList* list = ImGui::GetBackgroundDrawList();
    EXPECT_EQ(drawnText(list),
              "Open a line file: File > Load Data-File, drop it on the window, or start filumen FILE\n");
    float left = FLT_MAX, right = -FLT_MAX, top = FLT_MAX, bottom = -FLT_MAX;
    for (const ImDrawVert& vertex : list->VtxBuffer) {
        left = std::min(left, vertex.pos.x);
        right = std::max(right, vertex.pos.x);
        top = std::min(top, vertex.pos.y);
        bottom = std::max(bottom, vertex.pos.y);
    }
    const float freeLeft = toolBoxRightEdge();
    ASSERT_GT(freeLeft, 100.0f);
    EXPECT_GT(left, freeLeft) << "clear of the tool box";
    EXPECT_NEAR(0.5f * (left + right), 0.5f * (freeLeft + float(clientWidth)), 1.0f) << "centred in the free view";
    EXPECT_NEAR(0.5f * (top + bottom), 0.5f * float(clientHeight), 1.0f);
    EXPECT_LT(bottom - top, 40.0f) << "one line";

    ImGui::NewFrame();
    LoadFigures loading;
    loading.fileName = "first.obj";
    drawToolBox(ToolBoxView{*scene, messages, loading});
    ImGui::Render();
    EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), "") << "a load runs";

    const DatasetId only = addDataset("/data/flow.obj", namedDataset("flow.obj", 2));
    scene->setVisible(only, false);
    frame();
    EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), "") << "a hidden dataset is still there";
}

// The bar runs from minColor at the bottom to maxColor at the top, in the bottom-right corner, so
// exchanged colours turn it over.
TEST_F(ToolBoxTest, ColorLegendBarShowsTheGradientAndItsInversion) {
    addDataset("/data/bounds.obj", datasetWithBounds());
    renderSettings.colorMode = MappingMode::DataDependent;
    auto barEnds = [] {
        frame();
        const ImDrawList* list = ImGui::GetBackgroundDrawList();
        const ImU32 low = ImGui::ColorConvertFloat4ToU32(
            ImVec4(renderSettings.minColor[0], renderSettings.minColor[1], renderSettings.minColor[2], 1.0f));
        const ImU32 high = ImGui::ColorConvertFloat4ToU32(
            ImVec4(renderSettings.maxColor[0], renderSettings.maxColor[1], renderSettings.maxColor[2], 1.0f));
        std::pair<float, float> lowAndHighY{-1.0f, -1.0f};
        for (const ImDrawVert& vertex : list->VtxBuffer) {
            EXPECT_GT(vertex.pos.x, clientWidth / 2.0f);
            EXPECT_GT(vertex.pos.y, clientHeight / 2.0f);
            EXPECT_LT(vertex.pos.x, float(clientWidth));
            EXPECT_LT(vertex.pos.y, float(clientHeight));
            if (vertex.col == low) {
                lowAndHighY.first = vertex.pos.y;
            } else if (vertex.col == high) {
                lowAndHighY.second = vertex.pos.y;
            }
        }
        return lowAndHighY;
    };
    const auto [lowY, highY] = barEnds();
    EXPECT_GT(highY, 0.0f) << "the maxColor end";
    EXPECT_GT(lowY, highY + 100.0f) << "minColor at the bottom, well below maxColor";

    std::swap_ranges(renderSettings.minColor, renderSettings.minColor + 3, renderSettings.maxColor);
    const auto [swappedLowY, swappedHighY] = barEnds();
    EXPECT_EQ(swappedLowY, lowY);
    EXPECT_EQ(swappedHighY, highY);
}

}  // namespace

// While the frames refine the picture the tool box says how much of it is drawn, in whole percents
// rounded down and the polylines with thousands separators; once all is drawn it says nothing.
TEST_F(ToolBoxTest, ARefiningPictureShowsTheShareDrawn) {
    struct Case {
        double fraction;
        int64_t polylines;
        const char* text;
    };
    const Case cases[] = {
        {0.35, 1000000, "drawn 35 % of 1,000,000 polylines"},
        {0.0, 999, "drawn 0 % of 999 polylines"},
        {0.999, 1234567890, "drawn 99 % of 1,234,567,890 polylines"},
        {0.5, 1000, "drawn 50 % of 1,000 polylines"},
    };
    for (const Case& c : cases) {
        drawnFraction = c.fraction;
        drawnPolylines = c.polylines;
        expectInOrder(toolBoxText(), {c.text, "Background\n"});
    }
    drawnFraction = 1.0;
    expectAbsent(toolBoxText(), {"drawn "});
}
