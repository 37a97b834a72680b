// The tool box and statistics windows driven through Dear ImGui without a renderer. Frames are
// built and ended with mouse input fed in between; items are found by sliding the mouse over a
// window until the item with the expected Dear ImGui identifier is hovered, and what a window
// shows is read back from the glyphs it drew (drawnText, tests/ui/HeadlessUi.h).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <initializer_list>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/DataLoad.h"
#include "camera/FlyCamera.h"
#include "data/BackgroundLoad.h"
#include "platform/ClientArea.h"
#include "render/LineGeometryUpload.h"
#include "render/RenderSettings.h"
#include "tests/ui/HeadlessUi.h"
#include "ui/ColorLegend.h"
#include "ui/FileBrowser.h"
#include "ui/RecentFiles.h"
#include "ui/ToolBox.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* toolBoxName = "Line Renderer - Tool Box";

class ToolBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tool box works on the program's globals; earlier tests may have changed them.
        renderSettings = RenderSettings{};
        currentDataset = LineDataset{};
        showStatistics = true;
        frameRateHistory.clear();
        loadMessage.clear();
        fileBrowser.clearSelected();
        setLoadRequest(nullptr);
        showLoadProgressOf(nullptr);
        setScreenshotRequest(nullptr);
        screenshotMessage.clear();
        showColorLegend = true;
        recentFiles.clear();
        flyCamera = FlyCamera{};
        flyCamera.update(0.0f);
        clientWidth = 1024;
        clientHeight = 768;

        createHeadlessUiContext(ImVec2(float(clientWidth), float(clientHeight)));
        // The tool box fits its width to its content over the first frames.
        for (int i = 0; i < 12; ++i) {
            frame();
        }
    }

    void TearDown() override { ImGui::DestroyContext(); }

    static void frame() {
        ImGui::NewFrame();
        drawToolBox();
        ImGui::Render();
    }

    // One frame; then the text of the tool box or of the statistics window.
    static std::string toolBoxText() {
        frame();
        return drawnText(toolBox());
    }
    static std::string statisticsText() {
        frame();
        return drawnText(statistics());
    }

    // One frame that confirms a file, then the shell's side of the frames that follow until the
    // background load has ended.
    static void frameAndFinishLoad() {
        frame();
        while (dataLoader().busy()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finishDataLoad();
        }
    }

    static void resizeClientArea(int32_t width, int32_t height) {
        clientWidth = width;
        clientHeight = height;
        ImGui::GetIO().DisplaySize = ImVec2(float(width), float(height));
    }

    static ImGuiWindow* toolBox() { return ImGui::FindWindowByName(toolBoxName); }
    static ImGuiWindow* statistics() { return ImGui::FindWindowByName("Statistics"); }

    // Identifier of the item `path.back()` inside the ID scopes named by the rest of path.
    static ImGuiID idIn(const ImGuiWindow* window, std::initializer_list<const char*> path) {
        ImGuiID id = window->ID;
        for (const char* name : path) {
            id = ImHashStr(name, 0, id);
        }
        return id;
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

    // Clicks the item `id` of an open menu list, found by sliding down the list.
    static void clickMenuItem(const ImGuiWindow* list, ImGuiID id) { click(findInColumn(list, id)); }

    // Clicks a section header, then lets the tool box fit its width to the changed content.
    static void openHeader(const char* header) {
        click(findInColumn(toolBox(), idIn(toolBox(), {header})));
        for (int i = 0; i < 12; ++i) {
            frame();
        }
    }

    static float rightEdge(const ImGuiWindow* window) { return window->Pos.x + window->Size.x; }
};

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

LineDataset describedDataset(int32_t lineCount) {
    LineDataset dataset;
    dataset.fileName = "scan 100% of a rather long name.obj";
    dataset.polylines.resize(3);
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
    currentDataset = describedDataset(7);
    // The window takes its new width one frame late, and its clipping follows the moved window
    // another frame later.
    frame();
    frame();
    expectInOrder(statisticsText(), {"Statistics\n",
                                     "Dataset Information\n",
                                     "File:             scan 100% of a rather long name.obj\n",
                                     "Line-Count:       7\n",
                                     "Polyline-Count:   3\n",
                                     "Vertex-Count:     20\n",
                                     "Dimensions:       0.8 x 0.5 x 0.0\n",
                                     "Data-Bounds:  0.25000 - 0.75000\n",
                                     "Loading-Time:     0.013 s\n",
                                     "Preprocess-Time:  1.500 s\n"});
    EXPECT_GT(statistics()->Size.x, widthWithoutData);
    EXPECT_EQ(rightEdge(statistics()), 1025.0f);
}

// A file fitted into the unit cube shows its own bounds and data range below the fitted ones.
TEST_F(ToolBoxTest, DatasetInformationOfAFittedFileShowsItsOriginalFigures) {
    currentDataset = describedDataset(7);
    frame();
    expectAbsent(statisticsText(), {"Original-"});

    currentDataset.fitted = true;
    const double boundsMin[3] = {-60.0, 20.5, -75.0};
    const double boundsMax[3] = {90.0, 170.0, 1e6};
    std::copy(boundsMin, boundsMin + 3, currentDataset.originalBoundsMin);
    std::copy(boundsMax, boundsMax + 3, currentDataset.originalBoundsMax);
    currentDataset.originalDataMin = 0.3;
    currentDataset.originalDataMax = 2.8;
    frame();
    frame();
    expectInOrder(statisticsText(), {"Data-Bounds:  0.25000 - 0.75000\n",
                                     "Original-Bounds:  (-60, 20.5, -75) - (90, 170, 1e+06)\n",
                                     "Original-Data:    0.3 - 2.8\n", "Loading-Time:"});
}

// A name that is not UTF-8 shows U+FFFD (drawn as the font's '?') in place of the bad byte and
// keeps the rest; a name of the longest length a file system allows is elided in the middle, so
// the window stays on screen.
TEST_F(ToolBoxTest, DatasetFileNameIsShownAsValidTextThatFitsOnScreen) {
    const struct {
        std::string fileName;
        const char* shown;  // pattern of the line
    } cases[] = {{"caf\xE9.obj", "File: +caf\\?\\.obj\n"},
                 {std::string(251, 'n') + ".obj", "File: +n+\\.\\.\\.n+\\.obj\n"}};
    for (const auto& shownCase : cases) {
        SCOPED_TRACE(shownCase.shown);
        currentDataset = describedDataset(7);
        currentDataset.fileName = shownCase.fileName;
        frame();
        frame();
        const std::string text = statisticsText();
        EXPECT_TRUE(std::regex_search(text, std::regex(shownCase.shown))) << text;
        EXPECT_GE(statistics()->Pos.x, 0.0f);
        EXPECT_EQ(rightEdge(statistics()), 1025.0f);
    }
}

TEST_F(ToolBoxTest, DatasetInformationNeedsAPositiveLineCount) {
    for (int32_t lineCount : {0, -1}) {
        currentDataset = describedDataset(lineCount);
        frame();
        frame();
        const std::string text = statisticsText();
        expectInOrder(text, {"Statistics\n"});
        expectAbsent(text, {"Dataset Information", "File:", "Line-Count:"});
    }
}

TEST_F(ToolBoxTest, LoadDataFileOpensTheFileBrowser) {
    const ImGuiWindow* window = toolBox();
    const float menuBarY = window->Pos.y + window->MenuBarHeight() * 0.5f;
    click(findInRow(window, menuBarY, idIn(window, {"##menubar", "File"})));
    frame();
    clickListRow(0);
    frame();

    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    EXPECT_EQ(g.OpenPopupStack.back().Window, ImGui::FindWindowByName(fileBrowser.popupId.c_str()));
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

// With the shell's load path installed: these files fail before anything reaches the GPU.
TEST_F(ToolBoxTest, LoadFailureIsShownUntilTheNextLoadOrUntilDismissed) {
    setLoadRequest(requestDataLoad);
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.path.empty());
    std::ofstream(directory.path / "notes.txt") << "v 0 0 0\n";

    confirmInBrowser(directory.path, "missing.obj");
    frameAndFinishLoad();
    EXPECT_FALSE(fileBrowser.hasSelected());
    EXPECT_EQ(loadMessage, "file missing.obj does not exist");
    expectInOrder(toolBoxText(), {"File  View\n", "file missing.obj does not exist\n", "Dismiss\n",
                                  "Background\n"});

    confirmInBrowser(directory.path, "notes.txt");
    frameAndFinishLoad();
    EXPECT_EQ(loadMessage, "extension error: .txt");
    const std::string text = toolBoxText();
    expectInOrder(text, {"extension error: .txt\n", "Dismiss\n"});
    expectAbsent(text, {"missing.obj"});

    click(findInColumn(toolBox(), idIn(toolBox(), {"Dismiss"})));
    EXPECT_EQ(loadMessage, "");
    expectAbsent(toolBoxText(), {"extension error", "Dismiss"});
}

// The tool box only asks for the load: whatever its host installed gets the file's full path,
// once, after the selection and the last message are cleared.
TEST_F(ToolBoxTest, AConfirmedFileGoesToTheLoadRequestOnce) {
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.path.empty());
    std::vector<std::string> requested;
    std::string messageSeenByTheRequest = "not called";
    setLoadRequest([&](const std::string& path) {
        requested.push_back(path);
        messageSeenByTheRequest = loadMessage;
    });
    loadMessage = "an earlier failure";

    confirmInBrowser(directory.path, "scan.obj");
    frame();
    frame();
    EXPECT_EQ(requested, (std::vector<std::string>{(directory.path / "scan.obj").string()}));
    EXPECT_EQ(messageSeenByTheRequest, "");
    EXPECT_FALSE(fileBrowser.hasSelected());

    reportLoadFailure("file scan.obj holds no polylines");
    expectInOrder(toolBoxText(), {"File  View\n", "file scan.obj holds no polylines\n", "Dismiss\n"});
}

// While a load runs the tool box shows its file, the megabytes read of the file's size and the rate,
// and a "Cancel" button that reaches the reader.
TEST_F(ToolBoxTest, ARunningLoadShowsItsProgressAndCancelStopsIt) {
    constexpr uint64_t megabyte = 1024 * 1024;
    std::atomic<bool> reading{false};
    BackgroundLoader loader([&](LineDataset&, const std::string&, LoadProgress* progress) {
        progress->fileSize = 400 * megabyte;
        progress->bytesProcessed = 100 * megabyte;
        reading = true;
        while (!progress->cancelRequested) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        throw LoadCancelled();
    });
    showLoadProgressOf(&loader);
    expectAbsent(toolBoxText(), {"Loading", "Cancel"});

    loader.start("/data/big scan.obj");
    while (!reading) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    expectInOrder(toolBoxText(), {"View\n", "Loading big scan.obj\n", "100.0 / 400.0 MB, ", " MB/s\n", "Cancel\n",
                                  "Background\n"});

    click(findInColumn(toolBox(), idIn(toolBox(), {"Cancel"})));
    EXPECT_TRUE(loader.figures().cancelling);
    std::optional<FinishedLoad> finished;
    while (!finished) {
        finished = loader.takeFinished();
    }
    EXPECT_EQ(finished->outcome, LoadOutcome::Cancelled);
    expectAbsent(toolBoxText(), {"Loading", "Cancel"});
}

// Without a load request (before the shell wires one) a confirmed file is dropped quietly.
TEST_F(ToolBoxTest, WithoutALoadRequestAConfirmedFileIsDropped) {
    confirmInBrowser(fs::temp_directory_path(), "scan.obj");
    frame();
    EXPECT_FALSE(fileBrowser.hasSelected());
    EXPECT_EQ(loadMessage, "");
}


ImGuiID recentFileItem(const ImGuiWindow* list, int index, const char* name) {
    return ImHashStr(name, 0, ImHashData(&index, sizeof index, list->ID));
}

LineDataset datasetWithBounds() {
    LineDataset dataset;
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

TEST_F(ToolBoxTest, ViewMenuFramesTheDatasetAndResetsTheView) {
    // Without a dataset "Frame Dataset" is disabled: the camera stays at the start pose.
    const ImGuiWindow* menu = openMenu("View");
    ASSERT_NE(menu, nullptr);
    expectInOrder(drawnText(menu), {"Frame Dataset", "F\n", "Reset View", "Home\n"});
    clickListRow(0);
    EXPECT_EQ(flyCamera.position.z, FlyCamera::startPosition.z);

    currentDataset = datasetWithBounds();
    FlyCamera expected = flyCamera;
    expected.frameBox(currentDataset.boundsMin, currentDataset.boundsMax);
    ASSERT_NE(expected.position.z, FlyCamera::startPosition.z);
    openMenu("View");
    clickListRow(0);
    EXPECT_EQ(flyCamera.position.x, expected.position.x);
    EXPECT_EQ(flyCamera.position.y, expected.position.y);
    EXPECT_EQ(flyCamera.position.z, expected.position.z);

    flyCamera.yaw = 2.0f;
    openMenu("View");
    clickListRow(1);
    EXPECT_EQ(flyCamera.position.z, FlyCamera::startPosition.z);
    EXPECT_EQ(flyCamera.yaw, 0.0f);
}

TEST_F(ToolBoxTest, FileMenuAsksForScreenshotsAndShowsWhereTheyWent) {
    int requests = 0;
    setScreenshotRequest([&] { ++requests; });
    const ImGuiWindow* menu = openMenu("File");
    ASSERT_NE(menu, nullptr);
    expectInOrder(drawnText(menu), {"Load Data-File\n", "Save Screenshot", "F12\n", "No recent files\n"});
    clickListRow(1);
    EXPECT_EQ(requests, 1);

    reportScreenshot("Screenshot saved: /data/helices-20250101-120000.png");
    // Wrapped to the tool box's width.
    expectInOrder(toolBoxText(),
                  {"File", "Screenshot saved:", "/data/helices-20250101-120000.png\n", "Dismiss\n", "Background\n"});
}

TEST_F(ToolBoxTest, RecentFilesAreListedByNameAndLoadThroughTheLoadRequest) {
    std::vector<std::string> requested;
    setLoadRequest([&](const std::string& path) { requested.push_back(path); });
    rememberRecentFile("/data/old/flow.obj");
    rememberRecentFile("/data/new/flow.obj");
    loadMessage = "an earlier failure";

    const ImGuiWindow* menu = openMenu("File");
    ASSERT_NE(menu, nullptr);
    expectInOrder(drawnText(menu), {"Save Screenshot", "flow.obj", "/data/new\n", "flow.obj", "/data/old\n"});
    clickMenuItem(menu, recentFileItem(menu, 1, "flow.obj"));
    EXPECT_EQ(requested, (std::vector<std::string>{"/data/old/flow.obj"}));
    EXPECT_EQ(loadMessage, "");
}

// Names that are not UTF-8 show U+FFFD (drawn as the font's '?') in place of the bad byte in the
// notices and the recent files menu; a long name or folder in the menu loses its middle, so the
// menu stays on screen.
TEST_F(ToolBoxTest, NoticesAndRecentFilesShowNamesAsValidTextThatFitsOnScreen) {
    reportLoadFailure("file caf\xE9.obj does not exist");
    reportScreenshot("Screenshot saved: /data/caf\xE9.png");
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
    currentDataset = datasetWithBounds();
    for (const Case& c : cases) {
        renderSettings.colorMode = c.mode;
        frame();
        EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), c.text) << mappingModeNames[int(c.mode)];
    }

    // A file in its own units was fitted into the unit cube: its bounds read in those units
    // (data from 10 to 50, the longest side 200 long).
    currentDataset.fitted = true;
    currentDataset.originalDataMin = 10.0;
    currentDataset.originalDataMax = 50.0;
    currentDataset.originalBoundsMax[0] = currentDataset.originalBoundsMin[0] + 200.0;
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
    currentDataset = LineDataset{};
    frame();
    EXPECT_EQ(drawnText(ImGui::GetBackgroundDrawList()), "") << "no dataset, no bounds";
}

// The bar runs from minColor at the bottom to maxColor at the top, in the bottom-right corner, so
// exchanged colours turn it over.
TEST_F(ToolBoxTest, ColorLegendBarShowsTheGradientAndItsInversion) {
    currentDataset = datasetWithBounds();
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
