// The GPU line geometry: buffers and state after an upload, datasets without polylines, index
// entries beyond the vertex list, loading from a file, and the frame that takes a new upload over.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "RenderScene.h"
#include "data/LineGeometry.h"
#include "platform/Window.h"
#include "render/LineGeometryUpload.h"
#include "render/RenderSettings.h"

namespace {

// Reads the indices back from the GPU, so the tests see what the upload stored and not the list it
// was given.
std::vector<uint32_t> uploadedIndices() {
    std::vector<uint32_t> indices(geometryState.indexCount);
    glGetNamedBufferSubData(geometryState.indexBuffer, 0, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                            indices.data());
    return indices;
}

Polyline onePoint(Point point) { return makePolyline({point}); }

// The process id keeps test runs of other build trees on this machine out of the way.
std::filesystem::path writeLineFile(const char* name, const char* text) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. The caller removes the file.
    std::ofstream(path) << text;
    return path;
}

// A preprocessed dataset of the polylines and its flattened lists, as a load hands them over.
struct FlatDataset {
    // Preprocessing comes before flattening, and the lists are kept beside the dataset so that a
    // test can stage them first and move the dataset out later.
    explicit FlatDataset(const std::vector<Polyline>& polylines) {
        dataset.fileName = "staged.obj";
        dataset.polylines = polylines;
        preprocessLines(dataset);
        flattenPolylines(dataset, vertices, indices);
    }
    LineDataset dataset;
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
};

// Runs work on a thread of its own with the shared context current, as the loader's worker does;
// returns what it threw.
std::exception_ptr runOnSharedContext(GLFWwindow* shared, const std::function<void()>& work) {
    // An exception that leaves a thread's function ends the program, so it is caught there and
    // carried back to the test's thread.
    std::exception_ptr thrown;
    std::thread([&] {
        // A context can be current on one thread at a time. It is released again below, also after
        // a throw, so that the next call's new thread can take it.
        glfwMakeContextCurrent(shared);
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        glfwMakeContextCurrent(nullptr);
    }).join();
    // The join above has already ended the thread, so reading the pointer here needs no lock.
    return thrown;
}

}  // namespace

// Buffers staged on another thread in a shared context are drawn once the main thread takes them
// over, and not before. Staging again releases what the slot held (a load dropped after it was
// staged); a cancel between the buffers and a dataset without vertices leave the slot empty.
TEST_F(RenderTest, StagedGeometryIsDrawnOnlyOnceTheMainThreadTakesItOver) {
    renderSettings.staticRadius = 0.03f;
    const Point upper = {0.5f, 0.7f, 0.5f};
    const Point lower = {0.5f, 0.3f, 0.5f};
    // The shown tube and the one staged later lie at heights 0.7 and 0.3, so one pixel on each
    // tells which geometry is drawn.
    loadScene({straightPolyline({0.1f, upper[1], 0.5f}, {0.9f, upper[1], 0.5f}, 9)});
    const auto [upperX, upperY] = project(upper);
    const auto [lowerX, lowerY] = project(lower);
    const Rgb upperTube = render().at(upperX, upperY);
    GLFWwindow* shared = openSharedGlContext(testContext());
    ASSERT_NE(shared, nullptr);

    FlatDataset dropped({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 5)});
    FlatDataset kept({straightPolyline({0.1f, lower[1], 0.5f}, {0.9f, lower[1], 0.5f}, 9)});
    LineGeometryState staged;
    LoadProgress progress;
    EXPECT_FALSE(runOnSharedContext(shared, [&] { stageLineGeometry(staged, dropped.vertices, dropped.indices, progress); }));
    // A copy of the buffer names, because the next staging overwrites the slot and the old names
    // are needed to ask whether those buffers still exist.
    const LineGeometryState droppedBuffers = staged;
    EXPECT_FALSE(runOnSharedContext(shared, [&] { stageLineGeometry(staged, kept.vertices, kept.indices, progress); }));
    // Buffer names are shared between the two contexts, so the main thread can see that the other
    // one deleted them.
    EXPECT_FALSE(glIsBuffer(droppedBuffers.vertexBuffer));
    EXPECT_FALSE(glIsBuffer(droppedBuffers.indexBuffer));
    // Nine indices belong to the second dataset; the dropped one had five vertices.
    EXPECT_EQ(staged.indexCount, 9u);
    // OpenGL shares buffers between contexts but not vertex array objects, so staging leaves the
    // layout at 0.
    EXPECT_EQ(staged.inputLayout, 0u);
    EXPECT_TRUE(nearlyEqual(render().at(upperX, upperY), upperTube, 0)) << "staged is not yet drawn";

    // The dataset alone is moved in; its vertices and indices are already in the staged buffers.
    EXPECT_TRUE(replaceCurrentDataset(std::move(kept.dataset), staged));
    // The buffers now belong to geometryState. The emptied slot keeps a later staging from
    // deleting what is being drawn.
    EXPECT_EQ(staged.vertexBuffer, 0u);
    EXPECT_EQ(currentDataset.fileName, "staged.obj");
    EXPECT_EQ(geometryState.indexCount, 9u);
    const Picture taken = render();
    EXPECT_TRUE(nearlyEqual(taken.at(upperX, upperY), expectedBackground(upperY, taken.height), 1));
    EXPECT_FALSE(nearlyEqual(taken.at(lowerX, lowerY), expectedBackground(lowerY, taken.height), 20));

    const LineGeometryState shown = geometryState;
    FlatDataset cancelled({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 5)});
    // Requested before the work starts, so staging has to notice it on its own and throw. The same
    // progress object serves the next staging, which is why the flag is reset below.
    progress.cancelRequested = true;
    const std::exception_ptr thrown =
        runOnSharedContext(shared, [&] { stageLineGeometry(staged, cancelled.vertices, cancelled.indices, progress); });
    // Stops the test here if nothing was thrown, since rethrowing a null exception pointer is
    // undefined.
    ASSERT_TRUE(thrown);
    EXPECT_THROW(std::rethrow_exception(thrown), LoadCancelled);
    EXPECT_EQ(staged.indexBuffer, 0u);
    EXPECT_EQ(staged.vertexBuffer, 0u);
    progress.cancelRequested = false;
    // Having no vertices is not an error: staging returns without throwing, and the takeover
    // answers false and leaves the nine-vertex dataset and its buffers in place.
    FlatDataset empty({});
    EXPECT_FALSE(runOnSharedContext(shared, [&] { stageLineGeometry(staged, empty.vertices, empty.indices, progress); }));
    EXPECT_FALSE(replaceCurrentDataset(std::move(empty.dataset), staged));
    EXPECT_EQ(geometryState.vertexBuffer, shown.vertexBuffer);
    EXPECT_EQ(currentDataset.vertexCount, 9);
    closeSharedGlContext(shared);
}

TEST_F(RenderTest, AnUploadPublishesBuffersCountsAndState) {
    loadScene({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 4),
               straightPolyline({0.1f, 0.6f, 0.5f}, {0.9f, 0.6f, 0.5f}, 5)});
    EXPECT_NE(geometryState.indexBuffer, 0u);
    EXPECT_NE(geometryState.vertexBuffer, 0u);
    EXPECT_NE(geometryState.inputLayout, 0u);
    // One index per vertex: 4 + 5.
    EXPECT_EQ(geometryState.indexCount, 9u);
    EXPECT_EQ(vertexStride, 20u);
    EXPECT_EQ(vertexOffset, 0u);
    EXPECT_EQ(lineTopology, static_cast<GLenum>(GL_LINE_STRIP_ADJACENCY));
    EXPECT_TRUE(geometryState.vertexBufferChanged);
    EXPECT_TRUE(geometryState.dataLoaded);
    // A polyline's first entry is its first vertex plus one and its last entry is its last vertex
    // minus one; the inner vertices stand for themselves. Vertices 0 to 3 give 1, 1, 2, 2 and
    // vertices 4 to 8 give 5, 5, 6, 7, 7.
    EXPECT_EQ(uploadedIndices(), (std::vector<uint32_t>{1, 1, 2, 2, 5, 5, 6, 7, 7}));
    GLint64 vertexBytes = 0;
    glGetNamedBufferParameteri64v(geometryState.vertexBuffer, GL_BUFFER_SIZE, &vertexBytes);
    EXPECT_EQ(vertexBytes, 9 * 20);
    render();
    // The upload sets this flag and the next frame clears it, so it has to be checked before and
    // after render.
    EXPECT_FALSE(geometryState.vertexBufferChanged) << "the frame took the new vertex buffer over";
}

// A file without polylines must not throw away what is shown: the previous dataset, its
// statistics and its tubes stay.
TEST_F(RenderTest, ADatasetWithoutPolylinesKeepsThePreviousDatasetAndItsTubes) {
    renderSettings.staticRadius = 0.03f;
    loadScene({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 9)});
    const LineGeometryState shown = geometryState;
    const int32_t shownVertexCount = currentDataset.vertexCount;
    auto [x, y] = project({0.5f, 0.5f, 0.5f});
    const Picture first = render();
    const Rgb tube = first.at(x, y);
    // Without a visible tube here, the comparison in the loop would pass on plain background.
    ASSERT_FALSE(nearlyEqual(tube, expectedBackground(y, first.height), 20));

    // Two ways to have nothing to draw: no polyline at all, and one polyline without vertices.
    for (const std::vector<Polyline>& nothing : {std::vector<Polyline>{}, std::vector<Polyline>{Polyline{}}}) {
        LineDataset empty;
        empty.fileName = "empty.obj";
        empty.polylines = nothing;
        preprocessLines(empty);
        std::vector<LineVertex> vertices;
        std::vector<uint32_t> indices;
        flattenPolylines(empty, vertices, indices);
        // Both ways in must refuse the dataset. This one comes first because the next call is
        // given the dataset by move.
        EXPECT_FALSE(uploadDatasetGeometry(empty));
        EXPECT_FALSE(replaceCurrentDataset(std::move(empty), vertices, indices));
        EXPECT_EQ(geometryState.vertexBuffer, shown.vertexBuffer);
        EXPECT_EQ(geometryState.indexBuffer, shown.indexBuffer);
        EXPECT_EQ(geometryState.indexCount, shown.indexCount);
        EXPECT_EQ(currentDataset.vertexCount, shownVertexCount);
        EXPECT_NE(currentDataset.fileName, "empty.obj");
        EXPECT_TRUE(nearlyEqual(render().at(x, y), tube, 0)) << "the tubes are still drawn";
    }
}

TEST_F(RenderTest, IndicesBeyondTheVertexListBecomeStripCuts) {
    // One-vertex polylines first and last: 1, 0 - 1 (the cut itself), ..., n, n - 2 where n is the
    // vertex count, one past the end of the vertex list.
    loadScene({onePoint({0.2f, 0.2f, 0.5f}), straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 4),
               onePoint({0.8f, 0.8f, 0.5f})});
    // The vertices are 0, then 1 to 4, then 5, so n is 6. The first point gives 0 + 1 = 1 and 0 -
    // 1, which wraps to 0xFFFFFFFF. The line gives 2, 2, 3, 3. The last point gives 5 + 1 = 6,
    // beyond the list and so replaced by the cut, and 5 - 1 = 4.
    EXPECT_EQ(uploadedIndices(), (std::vector<uint32_t>{1, 0xFFFFFFFF, 2, 2, 3, 3, 0xFFFFFFFF, 4}));
    render();
}

TEST_F(RenderTest, UploadLineGeometryLoadsTheFileIntoTheCurrentDataset) {
    std::filesystem::path path = writeLineFile(
        "filumen_render_upload.obj", "v 0.1 0.5 0.5\nvt 0\nv 0.3 0.5 0.5\nvt 0.5\nv 0.5 0.5 0.5\nvt 1\nl 1 2 3\n");
    EXPECT_TRUE(uploadLineGeometry(path.string()));
    // The dataset is named after the file without its directory.
    EXPECT_EQ(currentDataset.fileName, path.filename().string());
    EXPECT_EQ(geometryState.indexCount, 3u);

    // Compared after both failures below: the same name means the buffer was not replaced.
    GLuint keptIndexBuffer = geometryState.indexBuffer;
    EXPECT_THROW(uploadLineGeometry((std::filesystem::temp_directory_path() / "missing.obj").string()),
                 std::runtime_error);
    EXPECT_EQ(geometryState.indexBuffer, keptIndexBuffer) << "a failed load changes no GPU object";

    EXPECT_EQ(currentDataset.fileName, path.filename().string()) << "a failed load keeps the dataset";
    EXPECT_EQ(currentDataset.vertexCount, 3);

    // A file that exists but holds no lines is reported by false, whereas a missing file throws.
    // Both keep the previous dataset.
    std::filesystem::path empty = writeLineFile("filumen_render_empty.obj", "");
    EXPECT_FALSE(uploadLineGeometry(empty.string()));
    EXPECT_EQ(geometryState.indexBuffer, keptIndexBuffer);
    EXPECT_EQ(currentDataset.fileName, path.filename().string());
    std::filesystem::remove(path);
    std::filesystem::remove(empty);
}

TEST_F(RenderTest, TheFrameAfterAnUploadDrawsTheNewGeometry) {
    renderSettings.staticRadius = 0.03f;
    Point upper = {0.5f, 0.7f, 0.5f};
    Point lower = {0.5f, 0.3f, 0.5f};
    loadScene({straightPolyline({0.1f, upper[1], 0.5f}, {0.9f, upper[1], 0.5f}, 9)});
    // Rendered before the second load, because loadScene replaces the geometry this picture needs.
    Picture first = render();
    loadScene({straightPolyline({0.1f, lower[1], 0.5f}, {0.9f, lower[1], 0.5f}, 9)});
    Picture second = render();
    // The camera has not moved between the two frames, so these pixels are valid for both
    // pictures.
    auto [upperX, upperY] = project(upper);
    auto [lowerX, lowerY] = project(lower);
    // Both heights are checked in both pictures, which catches a frame that still draws the old
    // tube as well as one that draws the two together.
    EXPECT_FALSE(nearlyEqual(first.at(upperX, upperY), expectedBackground(upperY, first.height), 20));
    EXPECT_TRUE(nearlyEqual(first.at(lowerX, lowerY), expectedBackground(lowerY, first.height), 1));
    EXPECT_TRUE(nearlyEqual(second.at(upperX, upperY), expectedBackground(upperY, second.height), 1));
    EXPECT_FALSE(nearlyEqual(second.at(lowerX, lowerY), expectedBackground(lowerY, second.height), 20));
}
