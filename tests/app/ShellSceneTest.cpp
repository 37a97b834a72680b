// The viewer's scene of several datasets, driven through the shell as the user drives it: every
// change goes through act, and the picture is read back from the frame passes (without the user
// interface, which the picture of a frame would include).
#include "tests/app/ShellFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <stb/stb_image.h>

#include "app/Frame.h"
#include "app/GpuWorker.h"
#include "data/AddressSanitizer.h"
#include "render/FramePasses.h"
#include "render/PictureFile.h"
#include "ui/ToolBox.h"

// After the test framework: GLFW's header brings macros the others do not expect.
#include <GLFW/glfw3.h>

namespace fs = std::filesystem;

namespace {

// The scene alone, as the frame passes draw it for the viewer's inputs: RGBA, top row first.
std::vector<uint8_t> scenePicture() {
    renderPasses(viewerFrameInputs());
    return readBackBuffer(clientWidth, clientHeight);
}

// On the black background without gradient every lit tube pixel is brighter than this.
bool isTube(const uint8_t* rgba) { return rgba[0] + rgba[1] + rgba[2] > 24; }

void setBlackBackground() {
    std::fill(renderSettings.backgroundColor, renderSettings.backgroundColor + 3, 0.0f);
    renderSettings.backgroundGradient = 0.0f;
}

// A run of picture columns that hold tube pixels, the columns first and last (inclusive).
struct ColumnRun {
    int first = 0;
    int last = 0;
    bool operator==(const ColumnRun& other) const { return first == other.first && last == other.last; }
};

std::ostream& operator<<(std::ostream& out, const ColumnRun& run) {
    return out << '[' << run.first << ", " << run.last << ']';
}

// The groups of columns with tube pixels, left to right: the tubes of one file lie closer together
// than a twentieth of the width, the files of these tests farther apart.
std::vector<ColumnRun> tubeColumnRuns(const std::vector<uint8_t>& rgba, int width, int height) {
    const int largestGapInAGroup = width / 20;
    std::vector<ColumnRun> runs;
    for (int x = 0; x < width; ++x) {
        bool tube = false;
        for (int y = 0; y < height && !tube; ++y) {
            tube = isTube(&rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]);
        }
        if (!tube) {
            continue;
        }
        if (runs.empty() || x - runs.back().last > largestGapInAGroup) {
            runs.push_back({x, x});
        }
        runs.back().last = x;
    }
    return runs;
}

std::vector<ColumnRun> tubeColumnRuns(const std::vector<uint8_t>& rgba) {
    return tubeColumnRuns(rgba, clientWidth, clientHeight);
}

// Pixels that differ between two pictures within the columns of run.
int differingPixelsIn(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, ColumnRun run) {
    int differing = 0;
    for (int y = 0; y < clientHeight; ++y) {
        for (int x = run.first; x <= run.last; ++x) {
            const size_t at = (size_t(y) * size_t(clientWidth) + size_t(x)) * 4;
            differing += std::equal(&a[at], &a[at] + 3, &b[at]) ? 0 : 1;
        }
    }
    return differing;
}

// Three vertical polylines of ten vertices near x, from y 0.2 to 0.8, in the unit cube.
void writeVerticalLines(const fs::path& path, float x) {
    std::ofstream file(path);
    for (int line = 0; line < 3; ++line) {
        for (int vertex = 0; vertex < 10; ++vertex) {
            file << "v " << x + 0.03f * float(line) << ' ' << 0.2f + 0.6f * float(vertex) / 9.0f << " 0.5\nvt "
                 << float(vertex) / 9.0f << '\n';
        }
        file << "l\n";
    }
}

DatasetId idOf(const std::string& fileName) {
    for (const auto& dataset : viewerScene.datasets()) {
        if (dataset->data.fileName == fileName) {
            return dataset->id;
        }
    }
    ADD_FAILURE() << "no dataset of " << fileName;
    return 0;
}

UserRequest visibility(DatasetId id, bool visible) {
    UserRequest request = datasetRequest(UserAction::SetVisible, id);
    request.visible = visible;
    return request;
}

// Runs a program to its end, its output dropped; true when it exits with 0. No shell is involved.
bool runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 3M-vertex ".obj" file of about 150 MB, written once per build tree: large enough that its load
// is still running a few frames after it was asked for and that its memory stands out.
fs::path largeFile() {
    const fs::path path = fs::path(VIEWER_WORKDIR) / "synthetic-3M.obj";
    if (!fs::exists(path)) {
        // Under a name of this process first, so that an interrupted run leaves no short file and
        // tests that run at once in other processes, each making the file, never share a partial
        // one; the last rename wins, with the same bytes.
        const fs::path partial =
            fs::path(VIEWER_WORKDIR) / ("synthetic-3M.part-" + std::to_string(getpid()) + ".obj");
        EXPECT_TRUE(runProgram({FILUMEN_GENERATE, "--polylines", "30000", "--vertices-per-polyline", "100",
                                "synthetic", partial.string()}));
        fs::rename(partial, path);
    }
    return path;
}

class ShellSceneTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setBlackBackground();
        renderSettings.staticRadius = 0.01f;
        // Looking along +z at the whole unit cube.
        flyCamera.position = Float4{0.5f, 0.5f, -1.0f, 1.0f};
        flyCamera.update(0.0f);
    }
};

// Start files, like dropped ones, are each an AddFile: the viewer asked for A, B and C at once
// ends with all three, in that order, the last one selected.
TEST_F(ShellSceneTest, ThreeFilesAddedAtOnceEndAsThreeDatasets) {
    ScratchFolder folder("filumen_scene_three");
    writeVerticalLines(folder.path / "a.obj", 0.1f);
    writeVerticalLines(folder.path / "b.obj", 0.4f);
    writeVerticalLines(folder.path / "c.obj", 0.7f);
    for (const char* name : {"a.obj", "b.obj", "c.obj"}) {
        act(fileRequest(UserAction::AddFile, folder.path / name));
    }
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_EQ(sceneFileNames(), (std::vector<std::string>{"a.obj", "b.obj", "c.obj"}));
    EXPECT_EQ(viewerScene.selected(), idOf("c.obj"));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});
    EXPECT_EQ(tubeColumnRuns(scenePicture()).size(), 3u);
}

// Choosing another value array in the datasets window reads that file again with it: the dataset
// keeps its id, place, visibility and colour and takes the new values; the other stays as it was.
TEST_F(ShellSceneTest, ChoosingAnotherValueArrayReadsTheFileAgainInPlace) {
    ScratchFolder folder("filumen_scene_values");
    {
        std::ofstream csv(folder.path / "flow.csv");
        csv << "line,x,y,z,speed,pressure\n";
        for (int vertex = 0; vertex < 4; ++vertex) {
            csv << "0,1," << vertex << ",0," << vertex << "," << 100 + 10 * vertex << "\n";
        }
    }
    writeVerticalLines(folder.path / "other.obj", 0.8f);
    act(fileRequest(UserAction::AddFile, folder.path / "flow.csv"));
    act(fileRequest(UserAction::AddFile, folder.path / "other.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    const DatasetId flow = idOf("flow.csv");
    const GpuNames otherBefore = gpuNamesOf(idOf("other.obj"));
    ASSERT_EQ(viewerScene.find(flow)->data.valueName, "speed");
    EXPECT_EQ(viewerScene.find(flow)->data.valueNames, (std::vector<std::string>{"speed", "pressure"}));
    const float red[3] = {1.0f, 0.0f, 0.0f};
    viewerScene.setStaticColor(flow, red);
    viewerScene.setVisible(flow, false);

    UserRequest choose;
    choose.action = UserAction::ChooseValue;
    choose.dataset = flow;
    choose.valueName = "pressure";
    act(choose);
    ASSERT_TRUE(runFramesUntilLoaded());

    const SceneDataset* reread = viewerScene.find(flow);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->data.valueName, "pressure");
    EXPECT_DOUBLE_EQ(reread->data.originalDataMin, 100.0);
    EXPECT_DOUBLE_EQ(reread->data.originalDataMax, 130.0);
    EXPECT_FALSE(reread->visible);
    EXPECT_TRUE(reread->useStaticColor);
    EXPECT_EQ(sceneFileNames(), (std::vector<std::string>{"flow.csv", "other.obj"}));
    EXPECT_EQ(viewerScene.frame().unionValues.high, 130.0) << "the common range follows the new values";
    const GpuNames otherAfter = gpuNamesOf(idOf("other.obj"));
    EXPECT_EQ(otherAfter.vertexBuffer, otherBefore.vertexBuffer) << "the other dataset is not read again";
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});
}

// A TRX folder of three vertical lines with the groups "left" (the first two) and "right" (the
// third): choosing a group in the datasets window adds its polylines as a dataset of their own,
// where they lie in the file.
TEST_F(ShellSceneTest, AGroupOfAFileIsShownAsADatasetOfItsOwn) {
    ScratchFolder folder("filumen_scene_groups");
    const std::filesystem::path trx = folder.path / "tracts.trx";
    std::filesystem::create_directories(trx / "groups");
    std::ofstream(trx / "header.json") << R"({"VOXEL_TO_RASMM": [[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]],)"
                                       << R"( "DIMENSIONS": [10,10,10], "NB_STREAMLINES": 3, "NB_VERTICES": 12})";
    std::vector<float> positions;
    for (float x : {1.0f, 2.0f, 8.0f}) {
        for (int vertex = 0; vertex < 4; ++vertex) {
            positions.insert(positions.end(), {x, float(vertex) * 3.0f, 5.0f});
        }
    }
    auto writeWords = [](const std::filesystem::path& path, const void* words, size_t bytes) {
        std::ofstream(path, std::ios::binary).write(static_cast<const char*>(words), std::streamsize(bytes));
    };
    writeWords(trx / "positions.3.float32", positions.data(), positions.size() * sizeof(float));
    const uint32_t offsets[] = {0, 4, 8, 12};
    writeWords(trx / "offsets.uint32", offsets, sizeof offsets);
    const uint32_t left[] = {0, 1}, right[] = {2};
    writeWords(trx / "groups" / "left.uint32", left, sizeof left);
    writeWords(trx / "groups" / "right.uint32", right, sizeof right);

    act(fileRequest(UserAction::AddFile, trx));
    ASSERT_TRUE(runFramesUntilLoaded());
    ASSERT_EQ(messageTexts(), std::vector<std::string>{});
    const DatasetId whole = idOf("tracts.trx");
    ASSERT_EQ(viewerScene.find(whole)->data.groups.size(), 2u);

    UserRequest show;
    show.action = UserAction::ShowGroup;
    show.dataset = whole;
    show.group = 1;
    act(show);
    ASSERT_EQ(viewerScene.datasets().size(), 2u);
    const SceneDataset& group = *viewerScene.datasets().back();
    EXPECT_EQ(group.data.polylines.size(), 1u);
    EXPECT_NEAR(group.data.originalBoundsMin[0], 8.0, 1e-4);
    EXPECT_NEAR(group.data.originalBoundsMax[0], 8.0, 1e-4);
    EXPECT_NEAR(viewerScene.frame().unionBoundsMax[0], 8.0, 1e-4) << "the group lies where it lies in the file";
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});
}

// Each change shows in the picture as it should, and touches no other dataset: their GL objects
// stay the same and so do their pixels. Without datasets the picture is the background alone; a
// LoadFile replaces every dataset.
TEST_F(ShellSceneTest, AddingHidingAndRemovingDatasetsChangeOnlyTheirOwnTubes) {
    ScratchFolder folder("filumen_scene_changes");
    writeVerticalLines(folder.path / "left.obj", 0.15f);
    writeVerticalLines(folder.path / "right.obj", 0.75f);
    writeVerticalLines(folder.path / "middle.obj", 0.45f);

    act(fileRequest(UserAction::LoadFile, folder.path / "left.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    const DatasetId left = idOf("left.obj");
    const GpuNames leftNames = gpuNamesOf(left);
    const std::vector<uint8_t> leftAlone = scenePicture();
    const std::vector<ColumnRun> leftRuns = tubeColumnRuns(leftAlone);
    ASSERT_EQ(leftRuns.size(), 1u);

    act(fileRequest(UserAction::AddFile, folder.path / "right.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    const DatasetId right = idOf("right.obj");
    const GpuNames rightNames = gpuNamesOf(right);
    EXPECT_TRUE(gpuNamesOf(left) == leftNames) << "the add loaded the first dataset again";
    const std::vector<uint8_t> both = scenePicture();
    const std::vector<ColumnRun> bothRuns = tubeColumnRuns(both);
    ASSERT_EQ(bothRuns.size(), 2u);
    EXPECT_TRUE(std::find(bothRuns.begin(), bothRuns.end(), leftRuns[0]) != bothRuns.end());
    EXPECT_EQ(differingPixelsIn(leftAlone, both, leftRuns[0]), 0) << "the first dataset's tubes changed";
    const ColumnRun rightRun = bothRuns[0] == leftRuns[0] ? bothRuns[1] : bothRuns[0];

    act(visibility(right, false));
    EXPECT_TRUE(scenePicture() == leftAlone) << "hidden, as if it were not there";
    act(visibility(right, true));
    EXPECT_TRUE(scenePicture() == both);

    act(datasetRequest(UserAction::RemoveDataset, left));
    EXPECT_TRUE(gpuNamesOf(right) == rightNames) << "the remove loaded the other dataset again";
    const std::vector<uint8_t> rightAlone = scenePicture();
    EXPECT_EQ(tubeColumnRuns(rightAlone), std::vector<ColumnRun>{rightRun});
    EXPECT_EQ(differingPixelsIn(rightAlone, both, rightRun), 0) << "the other dataset's tubes changed";

    act(datasetRequest(UserAction::RemoveDataset, right));
    EXPECT_TRUE(viewerScene.empty());
    const std::vector<uint8_t> empty = scenePicture();
    for (size_t pixel = 0; pixel < empty.size(); pixel += 4) {
        ASSERT_TRUE(empty[pixel] == 0 && empty[pixel + 1] == 0 && empty[pixel + 2] == 0)
            << "pixel " << pixel / 4 << " is not the background";
    }
    EXPECT_EQ(viewerScene.selected(), 0u);

    act(fileRequest(UserAction::AddFile, folder.path / "left.obj"));
    act(fileRequest(UserAction::AddFile, folder.path / "right.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    ASSERT_EQ(viewerScene.datasets().size(), 2u);
    act(fileRequest(UserAction::LoadFile, folder.path / "middle.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_EQ(sceneFileNames(), std::vector<std::string>{"middle.obj"});
    EXPECT_EQ(tubeColumnRuns(scenePicture()).size(), 1u);
}

// Legacy ASCII VTK polydata: five polylines of six vertices up the y axis at x from xLow to
// xHigh, z from 0 to 10, data from 0 to 1 along each.
void writeVtkLines(const fs::path& path, float xLow, float xHigh) {
    std::ofstream file(path);
    file << "# vtk DataFile Version 3.0\nlines\nASCII\nDATASET POLYDATA\nPOINTS 30 float\n";
    for (int line = 0; line < 5; ++line) {
        for (int vertex = 0; vertex < 6; ++vertex) {
            file << xLow + (xHigh - xLow) * float(line) / 4.0f << ' ' << 2.0f * float(vertex) << ' '
                 << 2.5f * float(line) << '\n';
        }
    }
    file << "LINES 5 35\n";
    for (int line = 0; line < 5; ++line) {
        file << 6;
        for (int vertex = 0; vertex < 6; ++vertex) {
            file << ' ' << line * 6 + vertex;
        }
        file << '\n';
    }
    file << "POINT_DATA 30\nSCALARS value float 1\nLOOKUP_TABLE default\n";
    for (int line = 0; line < 5; ++line) {
        for (int vertex = 0; vertex < 6; ++vertex) {
            file << float(vertex) / 5.0f << '\n';
        }
    }
}

// The groups of tubes of a framed picture, checked: two, far apart, together filling the part of
// the width [freeLeft, width) the framing fitted them into.
void expectTwoGroupsFillingTheView(const std::vector<ColumnRun>& runs, int freeLeft, int width) {
    ASSERT_EQ(runs.size(), 2u) << "two groups of tubes";
    EXPECT_GT(runs[1].first - runs[0].last, width / 10) << "more than a tenth of the width between them";
    EXPECT_GT(runs[0].last - runs[0].first, 10);
    EXPECT_GT(runs[1].last - runs[1].first, 10);
    EXPECT_GE(runs[0].first, freeLeft);
    EXPECT_GT(runs[1].last - runs[0].first, (width - freeLeft) * 8 / 10) << "the tubes fill the view";
}

// Two files in real units far apart (x in [0, 10] and in [90, 100]) keep their places in one
// frame: F from the start pose shows two groups of tubes with the background between them,
// fitted into the view right of the tool box, as filumen-render --frame shows them in its whole
// width from the same pose.
TEST_F(ShellSceneTest, FramingTwoFarApartFilesShowsTwoGroupsAsFilumenRenderFrameDoes) {
    ScratchFolder folder("filumen_scene_frame");
    writeVtkLines(folder.path / "near.vtk", 0.0f, 10.0f);
    writeVtkLines(folder.path / "far.vtk", 90.0f, 100.0f);
    act(fileRequest(UserAction::AddFile, folder.path / "near.vtk"));
    act(fileRequest(UserAction::AddFile, folder.path / "far.vtk"));
    ASSERT_TRUE(runFramesUntilLoaded());
    ASSERT_EQ(messageTexts(), std::vector<std::string>{});
    ASSERT_EQ(viewerScene.datasets().size(), 2u);

    act(*shortcutRequest(GLFW_KEY_HOME, 0));
    act(*shortcutRequest(GLFW_KEY_F, 0));
    flyCamera.update(0.0f);
    const int toolBoxEdge = int(toolBoxRightEdge());
    ASSERT_GT(toolBoxEdge, 100) << "the frames laid the tool box out";
    {
        SCOPED_TRACE("the viewer");
        expectTwoGroupsFillingTheView(tubeColumnRuns(scenePicture()), toolBoxEdge, clientWidth);
    }

    const fs::path rendered = folder.path / "framed.png";
    const FlyCamera start;
    ASSERT_TRUE(runProgram({FILUMEN_RENDER, (folder.path / "near.vtk").string(), (folder.path / "far.vtk").string(),
                            "--size", std::to_string(clientWidth) + "x" + std::to_string(clientHeight), "--position",
                            std::to_string(start.position.x) + "," + std::to_string(start.position.y) + "," +
                                std::to_string(start.position.z),
                            "--set", "backgroundColor=0,0,0", "--set", "backgroundGradient=0", "--set",
                            "staticRadius=0.01", "--frame", "-o", rendered.string()}));
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(rendered.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    const std::vector<uint8_t> reference(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    SCOPED_TRACE("filumen-render --frame");
    expectTwoGroupsFillingTheView(tubeColumnRuns(reference, width, height), 0, width);
}

// The bounding box of the tube pixels of a picture of the viewer's size.
struct TubeBox {
    bool found = false;
    int left = 0, top = 0, right = 0, bottom = 0;
};

TubeBox tubeBox(const std::vector<uint8_t>& rgba) {
    TubeBox box{false, clientWidth, clientHeight, -1, -1};
    for (int y = 0; y < clientHeight; ++y) {
        for (int x = 0; x < clientWidth; ++x) {
            if (isTube(&rgba[(size_t(y) * size_t(clientWidth) + size_t(x)) * 4])) {
                box = {true, std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
            }
        }
    }
    return box;
}

struct CameraPose {
    Float4 position;
    float yaw;
    float pitch;
};

CameraPose cameraPose() { return {flyCamera.position, flyCamera.yaw, flyCamera.pitch}; }

void expectSamePose(const CameraPose& a, const CameraPose& b, float tolerance = 0.0f) {
    EXPECT_NEAR(a.position.x, b.position.x, tolerance);
    EXPECT_NEAR(a.position.y, b.position.y, tolerance);
    EXPECT_NEAR(a.position.z, b.position.z, tolerance);
    EXPECT_EQ(a.yaw, b.yaw);
    EXPECT_EQ(a.pitch, b.pitch);
}

// A fresh viewer shows the first file it opens without a key press: the load frames it as F
// does, fitted into the view right of the tool box, and so does every load after it while the
// camera stays where the viewer put it.
TEST_F(ShellTest, OpeningAFileInAFreshViewerFramesIt) {
    setBlackBackground();
    act(fileRequest(UserAction::LoadFile, fs::path(FILUMEN_SAMPLES) / "bundle.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    ASSERT_EQ(messageTexts(), std::vector<std::string>{});
    // The tool box takes a few frames to fit its width to its rows again.
    for (int frame = 0; frame < 5; ++frame) {
        runFrame();
    }
    const TubeBox box = tubeBox(scenePicture());
    ASSERT_TRUE(box.found) << "the bundle is in view";
    const int freeLeft = int(toolBoxRightEdge());
    // Whole, right of the tool box, and large: its bounding box fills the view, the curved fibres
    // less of it.
    EXPECT_GT(box.left, freeLeft);
    EXPECT_LT(box.right, clientWidth - 1);
    EXPECT_GT(box.top, 0);
    EXPECT_LT(box.bottom, clientHeight - 1);
    EXPECT_GT(box.right - box.left, (clientWidth - freeLeft) / 2);
    const CameraPose framedOnLoad = cameraPose();
    act(actionRequest(UserAction::FrameScene));
    expectSamePose(cameraPose(), framedOnLoad, 1e-4f);

    ScratchFolder folder("filumen_scene_framed_loads");
    writeVerticalLines(folder.path / "far.obj", 0.9f);
    shutDown();
    startUp();
    act(fileRequest(UserAction::LoadFile, folder.path / "far.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    const CameraPose first = cameraPose();
    act(fileRequest(UserAction::LoadFile, fs::path(FILUMEN_SAMPLES) / "bundle.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    EXPECT_NE(cameraPose().position.x, first.position.x) << "the next load is framed too";
}

// Once the user has placed the camera (moved it with the keys, turned it with the mouse, framed it
// with F or reset it with Home), opening another file leaves it where it is.
TEST_F(ShellTest, OnceTheUserPlacedTheCameraLoadsKeepIt) {
    ScratchFolder folder("filumen_scene_kept_camera");
    writeVerticalLines(folder.path / "left.obj", 0.15f);
    writeVerticalLines(folder.path / "right.obj", 0.75f);
    struct Case {
        const char* placement;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"keys", [] { flyCamera.position.z -= 0.25f; }},
        {"mouse", [] { flyCamera.yaw += 0.1f; }},
        {"F", [] { act(actionRequest(UserAction::FrameScene)); }},
        {"Home", [] { act(actionRequest(UserAction::ResetView)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        shutDown();
        flyCamera = FlyCamera{};
        startUp();
        act(fileRequest(UserAction::LoadFile, folder.path / "left.obj"));
        ASSERT_TRUE(runFramesUntilLoaded());
        c.place();
        runFrame();
        const CameraPose placed = cameraPose();
        act(fileRequest(UserAction::LoadFile, folder.path / "right.obj"));
        ASSERT_TRUE(runFramesUntilLoaded());
        act(fileRequest(UserAction::AddFile, folder.path / "left.obj"));
        ASSERT_TRUE(runFramesUntilLoaded());
        EXPECT_EQ(sceneFileNames(), (std::vector<std::string>{"right.obj", "left.obj"}));
        expectSamePose(cameraPose(), placed);
    }
}

// The loads the user starts while one runs, a dataset removed meanwhile and a shutdown in the
// middle of a load: each ends with the scene the user asked for last, and nothing else.
TEST_F(ShellSceneTest, RequestsDuringALoadEndCleanly) {
    const fs::path large = largeFile();
    ScratchFolder folder("filumen_scene_during_load");
    writeVerticalLines(folder.path / "left.obj", 0.15f);
    writeVerticalLines(folder.path / "right.obj", 0.75f);
    // Tubes of 3M vertices take the software renderer most of a minute a frame; the frames here
    // only need to take the loads.
    renderSettings.mainPassEnabled = false;
    const auto startLargeAdd = [&] {
        act(fileRequest(UserAction::AddFile, large));
        runFrame();
        ASSERT_TRUE(dataLoadsBusy()) << "the large file loads for longer than a frame";
    };

    {
        SCOPED_TRACE("a load asked for while an add runs");
        ASSERT_NO_FATAL_FAILURE(startLargeAdd());
        act(fileRequest(UserAction::LoadFile, folder.path / "left.obj"));
        ASSERT_TRUE(runFramesUntilLoaded());
        EXPECT_EQ(sceneFileNames(), std::vector<std::string>{"left.obj"});
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("a dataset removed while an add runs");
        act(fileRequest(UserAction::AddFile, folder.path / "right.obj"));
        ASSERT_TRUE(runFramesUntilLoaded());
        const GpuNames rightNames = gpuNamesOf(idOf("right.obj"));
        ASSERT_NO_FATAL_FAILURE(startLargeAdd());
        act(datasetRequest(UserAction::RemoveDataset, idOf("left.obj")));
        EXPECT_EQ(sceneFileNames(), std::vector<std::string>{"right.obj"});
        ASSERT_TRUE(runFramesUntilLoaded());
        EXPECT_EQ(sceneFileNames(), (std::vector<std::string>{"right.obj", large.filename().string()}));
        EXPECT_TRUE(gpuNamesOf(idOf("right.obj")) == rightNames);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
        EXPECT_EQ(viewerScene.datasets().back()->data.vertexCount, 3000000);
        act(datasetRequest(UserAction::RemoveDataset, viewerScene.datasets().back()->id));
    }
    {
        SCOPED_TRACE("the viewer shut down while an add runs");
        ASSERT_NO_FATAL_FAILURE(startLargeAdd());
        act(fileRequest(UserAction::AddFile, folder.path / "left.obj"));  // waiting behind it
        shutDown();
        EXPECT_FALSE(dataLoadsBusy());
        EXPECT_TRUE(viewerScene.empty());
        // The loads start afresh with the next start-up, without the one that was waiting.
        startUp();
        ASSERT_TRUE(runFramesUntilLoaded());
        EXPECT_TRUE(viewerScene.empty());
        act(fileRequest(UserAction::AddFile, folder.path / "right.obj"));
        ASSERT_TRUE(runFramesUntilLoaded());
        EXPECT_EQ(sceneFileNames(), std::vector<std::string>{"right.obj"});
    }
}

// The resident memory of this process in bytes (/proc/self/statm); 0 if it cannot be read.
size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t residentPages = 0;
    if (!(statm >> pages >> residentPages)) {
        return 0;
    }
    return residentPages * size_t(sysconf(_SC_PAGESIZE));
}

// Loads the 3M-vertex file, then ends its dataset with `end` (which gets the dataset's id), and
// expects the resident memory to come back within a tenth of what it was before the load: on the
// CPU side (its vertices) and on the GPU side (its buffers, which the software renderer keeps in
// this process). Prints the figures.
//
// Once per process, as CTest runs each test: a second large load in one process leaves part of its
// lists in the C library's heap, whose freed memory the library keeps for the process.
void expectMemoryBackAfter(const char* ending, UserRequest end) {
#if defined(FILUMEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
#endif
    // Without the tube pass: what the driver keeps from drawing 3M vertices is its own.
    renderSettings.mainPassEnabled = false;
    const fs::path large = largeFile();
    ScratchFolder folder("filumen_scene_memory");
    writeVerticalLines(folder.path / "small.obj", 0.15f);
    // Once through the whole path first: the loader's threads and the driver's programs stay.
    act(fileRequest(UserAction::AddFile, folder.path / "small.obj"));
    ASSERT_TRUE(runFramesUntilLoaded());
    act(datasetRequest(UserAction::RemoveDataset, idOf("small.obj")));
    runFrame();

    const size_t before = residentBytes();
    ASSERT_GT(before, 0u);
    act(fileRequest(UserAction::AddFile, large));
    ASSERT_TRUE(runFramesUntilLoaded());
    ASSERT_EQ(sceneFileNames(), std::vector<std::string>{large.filename().string()});
    runFrame();
    const size_t loaded = residentBytes();
    end.dataset = viewerScene.datasets().front()->id;
    act(end);
    ASSERT_TRUE(runFramesUntilLoaded());
    runOnGpuWorker([] {});  // after what the GPU worker was given
    const size_t after = residentBytes();
    constexpr double megabyte = 1024.0 * 1024.0;
    std::printf("resident memory: %.1f MB before the 3M-vertex dataset, %.1f MB with it, %.1f MB after it was %s\n",
                double(before) / megabyte, double(loaded) / megabyte, double(after) / megabyte, ending);
    EXPECT_GT(loaded, before + size_t(100 * megabyte)) << "the dataset's memory is not in view";
    EXPECT_LE(double(after), double(before) * 1.1);
}

TEST_F(ShellSceneTest, ARemovedLargeDatasetGivesItsMemoryBack) {
    expectMemoryBackAfter("removed", datasetRequest(UserAction::RemoveDataset, 0));
}

TEST_F(ShellSceneTest, ALargeDatasetReplacedByALoadGivesItsMemoryBack) {
    ScratchFolder folder("filumen_scene_replacement");
    writeVerticalLines(folder.path / "replacement.obj", 0.75f);
    expectMemoryBackAfter("replaced", fileRequest(UserAction::LoadFile, folder.path / "replacement.obj"));
}

}  // namespace
