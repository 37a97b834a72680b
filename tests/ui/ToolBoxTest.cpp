// The tool box and statistics windows driven through Dear ImGui without a renderer. Frames are
// built and ended with mouse input fed in between; items are found by sliding the mouse over a
// window until the item with the expected Dear ImGui identifier is hovered, and what a window
// shows is read back from the glyphs it drew (drawnText, tests/ui/HeadlessUi.h).
#include <epoxy/gl.h>  // before GLFW, which would otherwise bring the system GL header
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>  // mkdtemp

#include <algorithm>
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

#include "app/ClientArea.h"
#include "app/CurrentDataset.h"
#include "render/LineGeometryUpload.h"
#include "render/RenderSettings.h"
#include "tests/ui/HeadlessUi.h"
#include "ui/FileBrowser.h"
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
    expectInOrder(text, {"File\n", "Background\n", "R:255", "0.200", "Gradient\n",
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

TEST_F(ToolBoxTest, LoadFailureIsShownUntilTheNextLoadOrUntilDismissed) {
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.path.empty());
    std::ofstream(directory.path / "notes.txt") << "v 0 0 0\n";

    confirmInBrowser(directory.path, "missing.obj");
    frame();
    EXPECT_FALSE(fileBrowser.hasSelected());
    EXPECT_EQ(loadMessage, "file missing.obj does not exist");
    expectInOrder(toolBoxText(), {"File\n", "file missing.obj does not exist\n", "Dismiss\n",
                                  "Background\n"});

    confirmInBrowser(directory.path, "notes.txt");
    frame();
    EXPECT_EQ(loadMessage, "extension error: .txt");
    const std::string text = toolBoxText();
    expectInOrder(text, {"extension error: .txt\n", "Dismiss\n"});
    expectAbsent(text, {"missing.obj"});

    click(findInColumn(toolBox(), idIn(toolBox(), {"Dismiss"})));
    EXPECT_EQ(loadMessage, "");
    expectAbsent(toolBoxText(), {"extension error", "Dismiss"});
}

TEST_F(ToolBoxTest, LoadMessageShowsAFileNameThatIsNotUtf8AsValidText) {
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.path.empty());
    confirmInBrowser(directory.path, "caf\xE9.obj");
    frame();
    EXPECT_EQ(loadMessage, "file caf\xE9.obj does not exist");
    expectInOrder(toolBoxText(), {"File\n", "file caf?.obj does not exist\n", "Dismiss\n"});
}

// A load that gets as far as the upload needs a GL context; Dear ImGui still runs without a
// renderer.
class ToolBoxUploadTest : public ToolBoxTest {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        ToolBoxTest::SetUp();
        ASSERT_EQ(glfwInit(), GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window = glfwCreateWindow(64, 64, "tool box upload test", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
    }

    void TearDown() override {
        if (window != nullptr) {
            releaseLineGeometry();
            glfwDestroyWindow(window);
        }
        glfwTerminate();
        ToolBoxTest::TearDown();
    }

    GLFWwindow* window = nullptr;
};

TEST_F(ToolBoxUploadTest, FileWithoutPolylinesIsShownUntilTheNextLoad) {
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.path.empty());
    // Vertices without an "l" record close no polyline.
    std::ofstream(directory.path / "open.obj") << "v 0.1 0.2 0.3\nvt 0.5\nv 0.2 0.2 0.3\nvt 0.6\n";
    std::ofstream twoLines(directory.path / "two lines.obj");
    for (int polyline = 0; polyline < 2; ++polyline) {
        for (int vertex = 0; vertex < 4; ++vertex) {
            twoLines << "v 0." << vertex + 1 << " 0." << polyline + 2 << " 0.5\nvt 0." << vertex << '\n';
        }
        twoLines << "l\n";
    }
    twoLines.close();

    confirmInBrowser(directory.path, "open.obj");
    frame();
    EXPECT_FALSE(fileBrowser.hasSelected());
    EXPECT_EQ(loadMessage, "file open.obj holds no polylines");
    expectInOrder(toolBoxText(), {"File\n", "file open.obj holds no polylines\n", "Dismiss\n"});

    confirmInBrowser(directory.path, "two lines.obj");
    frame();
    EXPECT_EQ(loadMessage, "");
    EXPECT_TRUE(dataLoaded);
    EXPECT_EQ(indexCount, 8u);
    expectAbsent(toolBoxText(), {"holds no polylines", "Dismiss"});
    frame();
    frame();
    expectInOrder(statisticsText(), {"Dataset Information\n", "File:             two lines.obj\n",
                                     "Polyline-Count:   2\n", "Vertex-Count:     8\n"});
}

}  // namespace
