#include "data/PolylineList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "data/LineDataset.h"
#include "data/RealUnitLines.h"

namespace {

LineVertex vertexNumbered(size_t number) {
    const float n = static_cast<float>(number);
    return LineVertex{{n, n + 0.25f, n + 0.5f}, n + 0.75f, -1.0f};
}

std::vector<size_t> sizesOf(const PolylineList& list) {
    std::vector<size_t> sizes;
    for (const ConstPolylineView polyline : list) {
        sizes.push_back(polyline.size());
    }
    return sizes;
}

// Whether vertex v of the list, counted over all its polylines, is vertexNumbered(v).
bool verticesNumberedInOrder(const PolylineList& list) {
    size_t number = 0;
    for (const ConstPolylineView polyline : list) {
        for (const LineVertex& vertex : polyline) {
            const LineVertex expected = vertexNumbered(number++);
            if (vertex.position[0] != expected.position[0] || vertex.position[2] != expected.position[2] ||
                vertex.data != expected.data) {
                return false;
            }
        }
    }
    return number == list.vertexCount();
}

// Every way of adding polylines keeps them in order, one after another in the vertex array.
TEST(PolylineList, AppendingKeepsPolylinesInOrderAndFlat) {
    PolylineList list;
    size_t next = 0;
    const PolylineView first = list.appendPolyline(3);
    for (LineVertex& vertex : first) {
        vertex = vertexNumbered(next++);
    }
    list.appendPolyline(0);
    list.appendVertex(vertexNumbered(next++));
    list.appendVertex(vertexNumbered(next++));
    list.push_back(Polyline{vertexNumbered(next), vertexNumbered(next + 1)});
    next += 2;
    PolylineList block;
    block.appendPolyline(0);  // an empty polyline joins as one
    block.push_back(Polyline{vertexNumbered(next)});
    list.append(block);

    EXPECT_EQ(sizesOf(list), (std::vector<size_t>{3, 2, 2, 0, 1}));
    EXPECT_EQ(list.vertexCount(), 8u);
    EXPECT_TRUE(verticesNumberedInOrder(list));
    EXPECT_EQ(list.firstVertex(2), 5u);
    EXPECT_EQ(list[2].data(), list.vertices().data() + 5);
    EXPECT_THROW(list.at(5), std::out_of_range);

    const PolylineList copy = list;
    EXPECT_EQ(sizesOf(copy), sizesOf(list));
    EXPECT_TRUE(verticesNumberedInOrder(copy));
    PolylineList moved = std::move(list);
    EXPECT_TRUE(verticesNumberedInOrder(moved));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.vertexCount(), 0u);
}

// Past 1 MiB the vertex array moves its pages as it grows; it must keep every vertex, whether it
// grows vertex by vertex or by a reservation, and give back what it reserved beyond them.
TEST(PolylineList, GrowingPastLargeSizesKeepsEveryVertex) {
    constexpr size_t kVertices = 300000;  // 6 MB of vertices
    PolylineList grown;
    PolylineList reserved;
    reserved.reserve(0, 2 * kVertices);
    for (size_t v = 0; v < kVertices; ++v) {
        if (v % 1000 == 0) {
            grown.appendPolyline(0);
            reserved.appendPolyline(0);
        }
        grown.appendVertex(vertexNumbered(v));
        reserved.appendVertex(vertexNumbered(v));
    }
    reserved.releaseUnusedMemory();
    for (const PolylineList* list : {&grown, &reserved}) {
        EXPECT_EQ(list->size(), kVertices / 1000);
        EXPECT_TRUE(verticesNumberedInOrder(*list));
    }
    reserved.appendPolyline(0);
    reserved.appendVertex(vertexNumbered(kVertices));
    EXPECT_TRUE(verticesNumberedInOrder(reserved));
}

TEST(PolylineList, RemovingEmptyPolylinesKeepsTheOthersInOrder) {
    const struct {
        std::vector<size_t> sizes;
        std::vector<size_t> kept;
    } cases[] = {
        {{}, {}},
        {{0, 0}, {}},
        {{0, 2, 0, 0, 1, 0}, {2, 1}},
        {{3, 1}, {3, 1}},
        {{1, 0, 0, 4}, {1, 4}},
    };
    for (const auto& c : cases) {
        PolylineList list;
        size_t next = 0;
        for (const size_t size : c.sizes) {
            for (LineVertex& vertex : list.appendPolyline(size)) {
                vertex = vertexNumbered(next++);
            }
        }
        list.removeEmptyPolylines();
        EXPECT_EQ(sizesOf(list), c.kept) << ::testing::PrintToString(c.sizes);
        EXPECT_TRUE(verticesNumberedInOrder(list)) << ::testing::PrintToString(c.sizes);
    }
    PolylineList list{Polyline{vertexNumbered(0)}, Polyline{vertexNumbered(1), vertexNumbered(2)}};
    list.removeLastPolyline();
    EXPECT_EQ(sizesOf(list), (std::vector<size_t>{1}));
    EXPECT_EQ(list.vertexCount(), 1u);
}

// A reader fills the room slot by slot, with gaps where its file marks the ends of polylines, and
// then appends the runs between the gaps: each run moves down next to the one before.
TEST(PolylineList, RunsOfTheSpareRoomBecomePolylinesInOrder) {
    PolylineList list{Polyline{vertexNumbered(0)}};
    const size_t roomStart = list.vertexCount();
    const PolylineView room = list.spareRoom(9);
    // Slots 2 and 5 are track ends, slot 6 too: an empty polyline, left out by the reader.
    const size_t runs[][2] = {{0, 2}, {3, 2}, {7, 2}};
    size_t next = 1;
    for (const auto& run : runs) {
        for (size_t slot = run[0]; slot < run[0] + run[1]; ++slot) {
            room[slot] = vertexNumbered(next++);
        }
    }
    for (const auto& run : runs) {
        list.appendPolylineFromRoom(roomStart + run[0], run[1]);
    }
    EXPECT_EQ(sizesOf(list), (std::vector<size_t>{1, 2, 2, 2}));
    EXPECT_TRUE(verticesNumberedInOrder(list));
    // Before the end of the polylines, or past the room: refused, the list unchanged.
    EXPECT_THROW(list.appendPolylineFromRoom(roomStart, 1), std::out_of_range);
    EXPECT_THROW(list.appendPolylineFromRoom(roomStart + 8, size_t(1) << 40), std::out_of_range);
    EXPECT_EQ(list.size(), 4u);
}

// A vertex for a polyline that is no longer the last waits aside; the polylines come out with
// their vertices in the order they came, and dropping the last polyline drops its waiting ones.
TEST(PolylineList, RealUnitLinesKeepTheOrderOfVerticesAddedToEarlierPolylines) {
    RealUnitLines lines;
    const size_t a = lines.startPolyline();
    lines.addVertex(a, 0, 0, 0, 0);
    const size_t b = lines.startPolyline();
    lines.addVertex(b, 10, 0, 0, 10);
    lines.addVertex(a, 1, 0, 0, 1);
    const size_t c = lines.startPolyline();
    lines.addVertex(b, 10, 1, 0, 11);
    lines.addVertex(a, 2, 0, 0, 2);
    lines.addVertex(c, 5, 5, 5, 5);
    lines.addVertex(c, 5, 6, 5, 5);
    lines.dropLastPolyline();
    EXPECT_EQ(lines.filledPolylineCount(), 2u);

    LineDataset dataset;
    lines.moveFittedInto(dataset);
    ASSERT_EQ(sizesOf(dataset.polylines), (std::vector<size_t>{3, 2}));
    // Fitted: x / 10, and the values over [0, 11].
    const float expectedX[] = {0.0f, 0.1f, 0.2f, 1.0f, 1.0f};
    const float expectedData[] = {0.0f, 1.0f / 11, 2.0f / 11, 10.0f / 11, 1.0f};
    const ConstPolylineView vertices = dataset.polylines.vertices();
    for (size_t v = 0; v < vertices.size(); ++v) {
        EXPECT_FLOAT_EQ(vertices[v].position[0], expectedX[v]) << v;
        EXPECT_FLOAT_EQ(vertices[v].data, expectedData[v]) << v;
    }
}

}  // namespace
