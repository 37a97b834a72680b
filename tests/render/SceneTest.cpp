// The scene's bookkeeping: the GPU objects of a dataset live exactly as long as the dataset, ids
// are never reused, the selection follows removals, the bounds to frame are the visible datasets',
// hiding moves nothing, and the revision changes with every change of the picture.

#include <functional>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "RenderScene.h"
#include "render/LineGeometryUpload.h"

namespace {

// These are plain copies of GL names and own nothing, so they can still be asked about after the
// dataset that held them is gone.
struct DatasetObjects {
    GLuint indexBuffer, vertexBuffer, inputLayout, constantBuffer;
};

// Call this while the dataset is still in its scene; the copied names then outlive the reference.
DatasetObjects objectsOf(const SceneDataset& dataset) {
    return {dataset.geometry.indexBuffer, dataset.geometry.vertexBuffer, dataset.geometry.inputLayout,
            dataset.constantBuffer};
}

// How many of the four objects the GL still knows.
int aliveObjects(const DatasetObjects& objects) {
    // A GL name counts as an object once it has been bound and until it is deleted, and name 0
    // never counts, so the sum runs from 0 to 4. GL may hand a deleted name out again, so ask
    // right after a removal, before anything new is created.
    return int(glIsBuffer(objects.indexBuffer)) + int(glIsBuffer(objects.vertexBuffer)) +
           int(glIsVertexArray(objects.inputLayout)) + int(glIsBuffer(objects.constantBuffer));
}

// Tubes across the unit cube at height y, for datasets of their own.
std::vector<Polyline> tubeAt(float y, int vertices = 5) {
    return {straightPolyline({0.1f, y, 0.5f}, {0.9f, y, 0.5f}, vertices)};
}

// Real-unit datasets: lines at x in [0, 10] and in [90, 100] (millimetres, say).
LineDataset nearLines() {
    // With farLines the union is x 0..100, y 20..30, z 0..10 and the data values span 1..7; the
    // bounds, scale and vertex counts expected below follow from these numbers.
    return realUnitDataset({straightPolyline({0, 20, 5}, {10, 30, 5}, 4, 1.0f, 2.0f)});
}
LineDataset farLines() {
    return realUnitDataset({straightPolyline({90, 20, 0}, {100, 25, 10}, 6, 3.0f, 7.0f)});
}

}  // namespace

TEST_F(RenderTest, AddRemoveAndClearOwnTheDatasetsGpuObjects) {
    const DatasetId first = addDataset(unitCubeDataset(tubeAt(0.3f)));
    const DatasetId second = addDataset(unitCubeDataset(tubeAt(0.5f)));
    const DatasetId third = addDataset(unitCubeDataset(tubeAt(0.7f)));
    // The names have to be copied before the removals, since find gives null for a removed id and
    // there would be nothing left to read them from.
    const DatasetObjects firstObjects = objectsOf(*scene.find(first));
    const DatasetObjects secondObjects = objectsOf(*scene.find(second));
    const DatasetObjects thirdObjects = objectsOf(*scene.find(third));
    EXPECT_EQ(aliveObjects(firstObjects), 4);
    EXPECT_EQ(aliveObjects(secondObjects), 4);
    EXPECT_NE(firstObjects.constantBuffer, secondObjects.constantBuffer) << "a constant block of its own";

    scene.remove(second);
    EXPECT_EQ(scene.find(second), nullptr);
    EXPECT_EQ(aliveObjects(secondObjects), 0);
    EXPECT_EQ(aliveObjects(firstObjects), 4) << "the others keep theirs";
    EXPECT_EQ(aliveObjects(thirdObjects), 4);
    // Removing an id that is already gone does nothing: the first and third datasets remain.
    scene.remove(second);
    EXPECT_EQ(scene.datasets().size(), 2u);

    scene.clear();
    EXPECT_TRUE(scene.empty());
    EXPECT_EQ(aliveObjects(firstObjects), 0);
    EXPECT_EQ(aliveObjects(thirdObjects), 0);

    // Declared outside the block so that the names are still at hand once the scene inside it has
    // been destroyed.
    DatasetObjects endedObjects{};
    {
        Scene ending;
        LineDataset dataset = unitCubeDataset(tubeAt(0.5f));
        LineGeometryState geometry;
        // The geometry is built from the dataset before the dataset is moved into the scene;
        // afterwards the local one must not be relied on.
        ASSERT_TRUE(createLineGeometry(geometry, dataset));
        // This copy keeps the names as created, so the comparison below does not depend on what
        // add does with the geometry handed to it.
        const LineGeometryState created = geometry;
        const DatasetId id = ending.add("ending.obj", std::move(dataset), geometry);
        endedObjects = objectsOf(*ending.find(id));
        EXPECT_EQ(aliveObjects(endedObjects), 4);
        EXPECT_EQ(endedObjects.inputLayout, created.inputLayout) << "the complete geometry is taken as it is";
        EXPECT_EQ(endedObjects.vertexBuffer, created.vertexBuffer);
    }
    EXPECT_EQ(aliveObjects(endedObjects), 0) << "a scene that ends releases what it holds";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTest, IdsAreNeverReusedAndTheSelectionFollowsRemovals) {
    const DatasetId first = addDataset(unitCubeDataset(tubeAt(0.3f)));
    // Id 0 is kept for "no dataset": selected() gives it when nothing is selected.
    EXPECT_NE(first, 0u);
    EXPECT_EQ(scene.selected(), first) << "a new dataset is selected";
    const DatasetId second = addDataset(unitCubeDataset(tubeAt(0.5f)));
    const DatasetId third = addDataset(unitCubeDataset(tubeAt(0.7f)));
    EXPECT_EQ(scene.selected(), third);
    // All three pairs are compared, because first != second and second != third alone would let
    // first equal third.
    EXPECT_TRUE(first != second && second != third && first != third);

    scene.select(first);
    scene.remove(second);
    EXPECT_EQ(scene.selected(), first) << "removing another dataset keeps the selection";
    // Now the selected dataset itself goes. The third is the one dataset left, so the expected
    // selection is unambiguous.
    scene.remove(first);
    EXPECT_EQ(scene.selected(), third) << "the selection moves to a dataset that is left";
    // Selecting an id that is gone does not keep the third selected; it leaves nothing selected,
    // so the third has to be selected again before the next step.
    scene.select(first);
    EXPECT_EQ(scene.selected(), 0u) << "a removed dataset cannot be selected";
    scene.select(third);
    scene.remove(third);
    EXPECT_EQ(scene.selected(), 0u);

    // The scene is empty here, and empty again after clear, so ids derived from the number of
    // datasets held would repeat at these two adds.
    const DatasetId afterRemovals = addDataset(unitCubeDataset(tubeAt(0.3f)));
    scene.clear();
    EXPECT_EQ(scene.selected(), 0u);
    const DatasetId afterClear = addDataset(unitCubeDataset(tubeAt(0.3f)));
    for (DatasetId used : {first, second, third}) {
        EXPECT_NE(afterRemovals, used);
        EXPECT_NE(afterClear, used);
    }
    EXPECT_NE(afterClear, afterRemovals);
}

// Hidden datasets still count for the common frame, so hiding or showing one moves and recolours
// nothing; only the bounds to frame and the totals leave them out.
TEST_F(RenderTest, HidingADatasetMovesNothingAndLeavesItOutOfTheBounds) {
    const DatasetId near = addDataset(nearLines(), "near.vtk");
    const DatasetId far = addDataset(farLines(), "far.vtk");
    float low[3], high[3];
    ASSERT_TRUE(scene.visibleBounds(low, high));
    EXPECT_NEAR(low[0], 0.0f, 1e-6f);
    EXPECT_NEAR(high[0], 1.0f, 1e-6f);
    EXPECT_NEAR(low[2], 0.0f, 1e-6f);
    EXPECT_NEAR(high[2], 0.1f, 1e-6f);
    // The placement is copied by value, so the later comparison is with the numbers from before
    // the hiding.
    const DatasetPlacement nearPlace = scene.find(near)->placement;
    const SceneLengths lengths = scene.lengths();
    // The near lines' longest side is 10 of the union's 100, which gives 10 / 100 = 0.1. The
    // union's z extent of 10 gives the upper z bound of 0.1 in the same way.
    EXPECT_NEAR(nearPlace.scale, 0.1f, 1e-6f);
    EXPECT_GT(lengths.maxSegmentLength, 0.0f);

    scene.setVisible(far, false);
    ASSERT_TRUE(scene.visibleBounds(low, high));
    EXPECT_NEAR(low[0], 0.0f, 1e-6f);
    EXPECT_NEAR(high[0], 0.1f, 1e-6f) << "the near lines alone";
    EXPECT_NEAR(low[1], 0.0f, 1e-6f);
    EXPECT_NEAR(high[1], 0.1f, 1e-6f);
    const DatasetPlacement hiddenBeside = scene.find(near)->placement;
    // Compared exactly, without a tolerance: hiding must leave the stored placement as it is, not
    // arrive at a similar one.
    EXPECT_EQ(hiddenBeside.scale, nearPlace.scale);
    EXPECT_EQ(hiddenBeside.offset[0], nearPlace.offset[0]);
    EXPECT_EQ(hiddenBeside.offset[2], nearPlace.offset[2]);
    // If the hidden values dropped out of the common range, it would shrink from 1..7 to 1..2 and
    // the near lines would change colour.
    EXPECT_EQ(hiddenBeside.dataScale, nearPlace.dataScale);
    EXPECT_EQ(hiddenBeside.dataOffset, nearPlace.dataOffset);
    EXPECT_EQ(scene.lengths().maxSegmentLength, lengths.maxSegmentLength);
    const SceneTotals totals = visibleTotals(scene);
    EXPECT_EQ(totals.datasets, 1);
    EXPECT_EQ(totals.polylines, 1);
    EXPECT_EQ(totals.vertices, 4);

    scene.setVisible(near, false);
    // With nothing visible there are no bounds, and the false result tells the caller not to use
    // low and high.
    EXPECT_FALSE(scene.visibleBounds(low, high));
    EXPECT_EQ(visibleTotals(scene).vertices, 0);
}

// The revision changes with everything that changes the picture, and only then; no two scenes
// share one.
TEST_F(RenderTest, TheRevisionChangesWithEveryChangeOfThePicture) {
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    uint64_t revision = scene.revision();
    DatasetId first = 0;
    DatasetId second = 0;
    struct Step {
        const char* name;
        std::function<void()> apply;
        bool changesThePicture;
    };
    // The steps run in order and build on each other. The ids are captured by reference because
    // they are still 0 when the table is built and are set by the first two steps. "hide again"
    // expects no change because the step before it has already hidden the dataset, and "clear"
    // expects one because the second dataset is still there.
    const Step steps[] = {
        {"add", [&] { first = addDataset(unitCubeDataset(tubeAt(0.3f))); }, true},
        {"add another", [&] { second = addDataset(unitCubeDataset(tubeAt(0.6f))); }, true},
        {"select", [&] { scene.select(first); }, false},
        {"hide", [&] { scene.setVisible(first, false); }, true},
        {"hide again", [&] { scene.setVisible(first, false); }, false},
        {"show", [&] { scene.setVisible(first, true); }, true},
        {"own colour", [&] { scene.setStaticColor(second, blue); }, true},
        {"mapping again", [&] { scene.setStaticColor(second, nullptr); }, true},
        {"remove an unknown id", [&] { scene.remove(second + 100); }, false},
        {"hide an unknown id", [&] { scene.setVisible(second + 100, false); }, false},
        {"remove", [&] { scene.remove(first); }, true},
        {"clear", [&] { scene.clear(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        EXPECT_EQ(scene.revision() != revision, step.changesThePicture);
        // Taken anew after each step, so a step is compared with the state just before it and not
        // with the start.
        revision = scene.revision();
    }
    // The clear step left the scene empty; this gives it one dataset again, to match the one added
    // to the other scene.
    addDataset(unitCubeDataset(tubeAt(0.3f)));
    Scene other;
    LineDataset dataset = unitCubeDataset(tubeAt(0.3f));
    LineGeometryState geometry;
    ASSERT_TRUE(createLineGeometry(geometry, dataset));
    ASSERT_NE(other.add("test.obj", std::move(dataset), geometry), 0u);
    EXPECT_NE(other.revision(), scene.revision()) << "the same datasets in another scene";
}

TEST_F(RenderTest, AGroupIsAddedAsADatasetOfItsOwn) {
    std::vector<Polyline> polylines = {straightPolyline({0, 20, 5}, {10, 30, 5}, 4, 1.0f, 2.0f),
                                       straightPolyline({90, 20, 0}, {100, 25, 10}, 6, 3.0f, 7.0f)};
    LineDataset data = realUnitDataset(polylines);
    // A group lists indices into polylines: "far" holds the second one and "none" is empty.
    // addGroup takes the group's place in this list, so 0 and 1 exist and 2 is past the end.
    data.groups = {{"far", {1}}, {"none", {}}};
    const DatasetId source = addDataset(std::move(data), "bundle.trx");
    const DatasetId group = scene.addGroup(source, 0);
    ASSERT_NE(group, 0u);
    const SceneDataset& added = *scene.find(group);
    EXPECT_EQ(added.path, "bundle.trx");
    EXPECT_EQ(added.data.polylines.size(), 1u);
    // The group takes the second polyline's 6 vertices and leaves out the first one's 4.
    EXPECT_EQ(added.data.vertexCount, 6);
    // The bounds are the group's own, in the original units: x starts at 90, where the source
    // starts at 0.
    EXPECT_NEAR(added.data.originalBoundsMin[0], 90.0, 1e-3);
    EXPECT_EQ(scene.selected(), group);
    // Nothing to add: a group without polylines, a group or a dataset that is not there.
    EXPECT_EQ(scene.addGroup(source, 1), 0u);
    EXPECT_EQ(scene.addGroup(source, 2), 0u);
    EXPECT_EQ(scene.addGroup(group + 1, 0), 0u);
    // The source and its one group; the three refused calls added nothing.
    EXPECT_EQ(scene.datasets().size(), 2u);
}
