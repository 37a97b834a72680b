// The GPU line geometry of a dataset and the scene that takes it over: buffers and layout after
// creation, geometry staged on another thread, datasets without polylines, index entries beyond
// the vertex list, files added to the scene, and objects the GL refuses.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "RenderScene.h"
#include "data/LineGeometry.h"
#include "platform/Window.h"
#include "render/LineGeometryUpload.h"
#include "render/RenderSettings.h"

namespace {

std::vector<uint32_t> uploadedIndices(const LineGeometryState& geometry) {
    std::vector<uint32_t> indices(geometry.indexCount);
    glGetNamedBufferSubData(geometry.indexBuffer, 0, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                            indices.data());
    return indices;
}

// Whether the GL still knows any of the geometry's objects.
bool anyObjectAlive(const LineGeometryState& geometry) {
    return glIsBuffer(geometry.indexBuffer) || glIsBuffer(geometry.vertexBuffer) ||
           glIsVertexArray(geometry.inputLayout);
}

bool isEmpty(const LineGeometryState& geometry) {
    return geometry.indexBuffer == 0 && geometry.vertexBuffer == 0 && geometry.inputLayout == 0 &&
           geometry.indexCount == 0;
}

// Leaves an error in the GL's queue, as a refused object would: the next check of a created
// object reports it and treats the object as refused.
void queueGlError() {
    glEnable(0xFFFF);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    glEnable(0xFFFF);
}

Polyline onePoint(Point point) { return makePolyline({point}); }

// The process id keeps test runs of other build trees on this machine out of the way.
std::filesystem::path writeLineFile(const char* name, const char* text) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
    std::ofstream(path) << text;
    return path;
}

// A preprocessed dataset of the polylines and its lists, as a load hands them over.
struct FlatDataset {
    explicit FlatDataset(const std::vector<Polyline>& polylines) {
        dataset.fileName = "staged.obj";
        dataset.polylines = polylines;
        preprocessLines(dataset);
        polylineIndices(dataset, indices);
        polylineRecords = measurePolylines(dataset);
    }
    LineDataset dataset;
    std::vector<uint32_t> indices;
    std::vector<PolylineRecord> polylineRecords;
};

// Runs work on a thread of its own with the shared context current, as the loader's worker does;
// returns what it threw.
std::exception_ptr runOnSharedContext(GLFWwindow* shared, const std::function<void()>& work) {
    std::exception_ptr thrown;
    std::thread([&] {
        glfwMakeContextCurrent(shared);
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        glfwMakeContextCurrent(nullptr);
    }).join();
    return thrown;
}

}  // namespace

// Buffers staged on another thread in a shared context are drawn once the scene takes them over,
// and not before. Staging again releases what the slot held (a load dropped after it was staged);
// a cancel between the buffers and a dataset without vertices leave the slot empty, and the scene
// adds nothing for an empty slot.
TEST_F(RenderTest, StagedGeometryIsDrawnOnlyOnceTheSceneTakesItOver) {
    renderSettings.staticRadius = 0.03f;
    const Point upper = {0.5f, 0.7f, 0.5f};
    const Point lower = {0.5f, 0.3f, 0.5f};
    loadScene({straightPolyline({0.1f, upper[1], 0.5f}, {0.9f, upper[1], 0.5f}, 9)});
    const auto [upperX, upperY] = project(upper);
    const auto [lowerX, lowerY] = project(lower);
    const Picture before = render();
    const Rgb upperTube = before.at(upperX, upperY);
    ASSERT_TRUE(nearlyEqual(before.at(lowerX, lowerY), expectedBackground(lowerY, before.height), 1));
    GLFWwindow* shared = openSharedGlContext(testContext());
    ASSERT_NE(shared, nullptr);

    FlatDataset dropped({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 5)});
    FlatDataset kept({straightPolyline({0.1f, lower[1], 0.5f}, {0.9f, lower[1], 0.5f}, 9)});
    LineGeometryState staged;
    LoadProgress progress;
    EXPECT_FALSE(runOnSharedContext(shared, [&] { stageLineGeometry(staged, dropped.dataset, dropped.indices, dropped.polylineRecords, progress); }));
    const LineGeometryState droppedBuffers = staged;
    EXPECT_FALSE(runOnSharedContext(shared, [&] { stageLineGeometry(staged, kept.dataset, kept.indices, kept.polylineRecords, progress); }));
    EXPECT_FALSE(anyObjectAlive(droppedBuffers));
    EXPECT_EQ(staged.indexCount, 9u);
    EXPECT_EQ(staged.inputLayout, 0u);
    EXPECT_EQ(largestDifference(render(), before), 0) << "staged is not yet drawn";

    const LineGeometryState stagedBuffers = staged;
    const DatasetId added = scene.add("/data/staged.obj", std::move(kept.dataset), staged);
    ASSERT_NE(added, 0u);
    EXPECT_TRUE(isEmpty(staged)) << "the scene took the buffers over";
    const SceneDataset* taken = scene.find(added);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->path, "/data/staged.obj");
    EXPECT_EQ(taken->data.fileName, "staged.obj");
    EXPECT_EQ(taken->geometry.vertexBuffer, stagedBuffers.vertexBuffer);
    EXPECT_EQ(taken->geometry.indexBuffer, stagedBuffers.indexBuffer);
    EXPECT_EQ(taken->geometry.indexCount, 9u);
    EXPECT_TRUE(glIsVertexArray(taken->geometry.inputLayout));
    const Picture both = render();
    EXPECT_TRUE(nearlyEqual(both.at(upperX, upperY), upperTube, 0)) << "the dataset drawn before stays";
    EXPECT_FALSE(nearlyEqual(both.at(lowerX, lowerY), expectedBackground(lowerY, both.height), 20));

    FlatDataset cancelled({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 5)});
    progress.cancelRequested = true;
    const std::exception_ptr thrown =
        runOnSharedContext(shared, [&] { stageLineGeometry(staged, cancelled.dataset, cancelled.indices, cancelled.polylineRecords, progress); });
    ASSERT_TRUE(thrown);
    EXPECT_THROW(std::rethrow_exception(thrown), LoadCancelled);
    EXPECT_TRUE(isEmpty(staged));
    progress.cancelRequested = false;
    FlatDataset empty({});
    EXPECT_FALSE(runOnSharedContext(shared, [&] { stageLineGeometry(staged, empty.dataset, empty.indices, empty.polylineRecords, progress); }));
    EXPECT_TRUE(isEmpty(staged));
    const uint64_t revision = scene.revision();
    EXPECT_EQ(scene.add("empty.obj", std::move(empty.dataset), staged), 0u);
    EXPECT_EQ(scene.datasets().size(), 2u);
    EXPECT_EQ(scene.revision(), revision);
    EXPECT_EQ(scene.selected(), added);
    EXPECT_EQ(largestDifference(render(), both), 0);
    closeSharedGlContext(shared);
}

// createLineGeometry makes all three objects, the layout with both buffers attached, and
// releaseLineGeometry deletes them all and empties the state.
TEST_F(RenderTest, CreatedGeometryHoldsBuffersCountsAndLayoutUntilReleased) {
    LineDataset dataset = unitCubeDataset({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 4),
                                           straightPolyline({0.1f, 0.6f, 0.5f}, {0.9f, 0.6f, 0.5f}, 5)});
    LineGeometryState geometry;
    ASSERT_TRUE(createLineGeometry(geometry, dataset));
    EXPECT_TRUE(glIsBuffer(geometry.indexBuffer));
    EXPECT_TRUE(glIsBuffer(geometry.vertexBuffer));
    EXPECT_TRUE(glIsVertexArray(geometry.inputLayout));
    EXPECT_EQ(geometry.indexCount, 9u);
    EXPECT_EQ(vertexStride, 20u);
    EXPECT_EQ(vertexOffset, 0u);
    EXPECT_EQ(lineTopology, static_cast<GLenum>(GL_LINE_STRIP_ADJACENCY));
    EXPECT_EQ(uploadedIndices(geometry), (std::vector<uint32_t>{1, 1, 2, 2, 5, 5, 6, 7, 7}));
    GLint64 vertexBytes = 0;
    glGetNamedBufferParameteri64v(geometry.vertexBuffer, GL_BUFFER_SIZE, &vertexBytes);
    EXPECT_EQ(vertexBytes, 9 * 20);
    GLint attachedIndices = 0;
    glGetVertexArrayiv(geometry.inputLayout, GL_ELEMENT_ARRAY_BUFFER_BINDING, &attachedIndices);
    EXPECT_EQ(GLuint(attachedIndices), geometry.indexBuffer);
    GLint attachedVertices = 0;
    glGetVertexArrayIndexediv(geometry.inputLayout, 0, GL_VERTEX_BINDING_BUFFER, &attachedVertices);
    EXPECT_EQ(GLuint(attachedVertices), geometry.vertexBuffer);
    GLint attachedStride = 0;
    glGetVertexArrayIndexediv(geometry.inputLayout, 0, GL_VERTEX_BINDING_STRIDE, &attachedStride);
    EXPECT_EQ(attachedStride, 20);

    const LineGeometryState created = geometry;
    releaseLineGeometry(geometry);
    EXPECT_TRUE(isEmpty(geometry));
    EXPECT_FALSE(anyObjectAlive(created));
    releaseLineGeometry(geometry);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "releasing nothing is harmless";
}

// A file without polylines must not throw away what is shown: the scene keeps its datasets, its
// statistics and its tubes.
TEST_F(RenderTest, ADatasetWithoutPolylinesLeavesTheSceneAndItsTubesAlone) {
    renderSettings.staticRadius = 0.03f;
    loadScene({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 9)});
    const SceneDataset& shown = *scene.datasets().front();
    const LineGeometryState shownGeometry = shown.geometry;
    const uint64_t revision = scene.revision();
    auto [x, y] = project({0.5f, 0.5f, 0.5f});
    const Picture first = render();
    ASSERT_FALSE(nearlyEqual(first.at(x, y), expectedBackground(y, first.height), 20));

    for (const std::vector<Polyline>& nothing : {std::vector<Polyline>{}, std::vector<Polyline>{Polyline{}}}) {
        LineDataset empty = unitCubeDataset(nothing);
        empty.fileName = "empty.obj";
        LineGeometryState geometry;
        EXPECT_FALSE(createLineGeometry(geometry, empty));
        EXPECT_TRUE(isEmpty(geometry)) << "nothing was made";
        EXPECT_EQ(scene.add("empty.obj", std::move(empty), geometry), 0u);
        ASSERT_EQ(scene.datasets().size(), 1u);
        EXPECT_EQ(scene.datasets().front()->geometry.vertexBuffer, shownGeometry.vertexBuffer);
        EXPECT_EQ(scene.datasets().front()->data.vertexCount, 9);
        EXPECT_EQ(scene.revision(), revision);
        EXPECT_EQ(largestDifference(render(), first), 0) << "the tubes are still drawn";
    }
}

TEST_F(RenderTest, IndicesBeyondTheVertexListBecomeStripCuts) {
    // One-vertex polylines first and last: 1, 0 - 1 (the cut itself), ..., n, n - 2 where n is the
    // vertex count, one past the end of the vertex list; each polyline's run in the drawing order.
    loadScene({onePoint({0.2f, 0.2f, 0.5f}), straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 4),
               onePoint({0.8f, 0.8f, 0.5f})});
    const std::vector<uint32_t> runs[] = {{1, 0xFFFFFFFF}, {2, 2, 3, 3}, {0xFFFFFFFF, 4}};
    std::vector<uint32_t> expected;
    for (const uint32_t polyline : polylineDrawOrder(3))
        expected.insert(expected.end(), runs[polyline].begin(), runs[polyline].end());
    EXPECT_EQ(uploadedIndices(scene.datasets().front()->geometry), expected);
    render();
}

// addFile reads the file into a new dataset of the scene; a file that cannot be read or holds no
// polylines adds nothing and changes nothing.
TEST_F(RenderTest, AddFileLoadsTheFileIntoANewDataset) {
    std::filesystem::path path = writeLineFile(
        "filumen_render_upload.obj", "v 0.1 0.5 0.5\nvt 0\nv 0.3 0.5 0.5\nvt 0.5\nv 0.5 0.5 0.5\nvt 1\nl 1 2 3\n");
    const DatasetId id = scene.addFile(path.string());
    ASSERT_NE(id, 0u);
    const SceneDataset* added = scene.find(id);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->path, path.string());
    EXPECT_EQ(added->data.fileName, path.filename().string());
    EXPECT_EQ(added->data.vertexCount, 3);
    EXPECT_EQ(added->geometry.indexCount, 3u);
    const GLuint keptIndexBuffer = added->geometry.indexBuffer;
    const uint64_t revision = scene.revision();

    EXPECT_THROW(scene.addFile((std::filesystem::temp_directory_path() / "missing.obj").string()), std::runtime_error);
    std::filesystem::path empty = writeLineFile("filumen_render_empty.obj", "");
    EXPECT_EQ(scene.addFile(empty.string()), 0u);
    ASSERT_EQ(scene.datasets().size(), 1u);
    EXPECT_EQ(scene.datasets().front()->geometry.indexBuffer, keptIndexBuffer) << "a failed load changes no GPU object";
    EXPECT_EQ(scene.datasets().front()->data.fileName, path.filename().string());
    EXPECT_EQ(scene.revision(), revision);
    EXPECT_EQ(scene.selected(), id);
    std::filesystem::remove(path);
    std::filesystem::remove(empty);
}

TEST_F(RenderTest, TheFrameAfterALoadDrawsTheNewGeometry) {
    renderSettings.staticRadius = 0.03f;
    Point upper = {0.5f, 0.7f, 0.5f};
    Point lower = {0.5f, 0.3f, 0.5f};
    loadScene({straightPolyline({0.1f, upper[1], 0.5f}, {0.9f, upper[1], 0.5f}, 9)});
    Picture first = render();
    loadScene({straightPolyline({0.1f, lower[1], 0.5f}, {0.9f, lower[1], 0.5f}, 9)});
    Picture second = render();
    auto [upperX, upperY] = project(upper);
    auto [lowerX, lowerY] = project(lower);
    EXPECT_FALSE(nearlyEqual(first.at(upperX, upperY), expectedBackground(upperY, first.height), 20));
    EXPECT_TRUE(nearlyEqual(first.at(lowerX, lowerY), expectedBackground(lowerY, first.height), 1));
    EXPECT_TRUE(nearlyEqual(second.at(upperX, upperY), expectedBackground(upperY, second.height), 1));
    EXPECT_FALSE(nearlyEqual(second.at(lowerX, lowerY), expectedBackground(lowerY, second.height), 20));
}

// Every step is all or nothing when the GL refuses an object: created geometry is empty and its
// objects are gone, staged buffers whose layout is refused are released, and a scene asked to add
// them throws and stays as it was, drawing what it drew.
TEST_F(RenderTest, AnObjectTheGlRefusesLeavesNothingBehindAndTheSceneAsItWas) {
    renderSettings.staticRadius = 0.03f;
    loadScene({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 9)});
    const Picture before = render();
    const DatasetId shown = scene.selected();
    const uint64_t revision = scene.revision();
    const std::vector<Polyline> lower = {straightPolyline({0.1f, 0.3f, 0.5f}, {0.9f, 0.3f, 0.5f}, 9)};

    LineGeometryState created;
    queueGlError();
    try {
        createLineGeometry(created, unitCubeDataset(lower));
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const GeometryUploadFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Failed to create index buffer\nGL error 0x0500\n");
    }
    EXPECT_TRUE(isEmpty(created));

    FlatDataset refused(lower);
    LoadProgress progress;
    stageLineGeometry(created, refused.dataset, refused.indices, refused.polylineRecords, progress);
    const LineGeometryState stagedBuffers = created;
    ASSERT_TRUE(glIsBuffer(stagedBuffers.vertexBuffer));
    queueGlError();
    try {
        completeStagedGeometry(created);
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const GeometryUploadFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Failed to create index input layout\nGL error 0x0500\n");
    }
    EXPECT_TRUE(isEmpty(created));
    EXPECT_FALSE(anyObjectAlive(stagedBuffers));

    polylineIndices(refused.dataset, refused.indices);  // the first staging took them
    stageLineGeometry(created, refused.dataset, refused.indices, refused.polylineRecords, progress);
    const LineGeometryState offered = created;
    queueGlError();
    EXPECT_THROW(scene.add("refused.obj", std::move(refused.dataset), created), GeometryUploadFailure);
    EXPECT_TRUE(isEmpty(created));
    EXPECT_FALSE(anyObjectAlive(offered));
    ASSERT_EQ(scene.datasets().size(), 1u);
    EXPECT_EQ(scene.selected(), shown);
    EXPECT_EQ(scene.revision(), revision);
    EXPECT_EQ(largestDifference(render(), before), 0);
}
