// Flattening polylines into the vertex list and the strip-with-adjacency index list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "data/LineGeometry.h"

namespace {

// Polylines of the given vertex counts; vertex k of the whole dataset has data value k.
LineDataset datasetOfSizes(const std::vector<size_t>& sizes) {
    LineDataset dataset;
    float next = 0.0f;
    for (size_t n : sizes) {
        Polyline polyline;
        for (size_t i = 0; i < n; ++i) {
            polyline.push_back(LineVertex{{0.5f, 0.25f, next * 0.01f}, next, -1.0f});
            next += 1.0f;
        }
        dataset.vertexCount += static_cast<int32_t>(n);
        dataset.polylines.push_back(polyline);
    }
    return dataset;
}

struct FlattenCase {
    const char* name;
    std::vector<size_t> sizes;
    std::vector<std::vector<uint32_t>> runs;  // the indices of each polyline, in the dataset's order
};

// The runs concatenated in the order the polylines are drawn.
std::vector<uint32_t> inDrawOrder(const std::vector<std::vector<uint32_t>>& runs) {
    std::vector<uint32_t> indices;
    for (const uint32_t polyline : polylineDrawOrder(runs.size()))
        indices.insert(indices.end(), runs[polyline].begin(), runs[polyline].end());
    return indices;
}

void PrintTo(const FlattenCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class FlattenPolylines : public testing::TestWithParam<FlattenCase> {};

TEST_P(FlattenPolylines, BuildsVertexAndIndexLists) {
    const FlattenCase& testCase = GetParam();
    const LineDataset dataset = datasetOfSizes(testCase.sizes);
    std::vector<LineVertex> vertices(3);
    std::vector<uint32_t> indices = {7, 7};
    flattenPolylines(dataset, vertices, indices);

    EXPECT_EQ(indices, inDrawOrder(testCase.runs));
    std::vector<LineVertex> expectedVertices;
    for (const ConstPolylineView polyline : dataset.polylines) {
        expectedVertices.insert(expectedVertices.end(), polyline.begin(), polyline.end());
    }
    ASSERT_EQ(vertices.size(), expectedVertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_EQ(std::memcmp(&vertices[i], &expectedVertices[i], sizeof(LineVertex)), 0) << i;
    }
}

std::string flattenCaseName(const testing::TestParamInfo<FlattenCase>& info) {
    return info.param.name;
}

constexpr uint32_t kMinusOne = 4294967295u;

INSTANTIATE_TEST_SUITE_P(
    Polylines, FlattenPolylines,
    testing::Values(FlattenCase{"FourAndFive", {4, 5}, {{1, 1, 2, 2}, {5, 5, 6, 7, 7}}},
                    FlattenCase{"TwoAndTwo", {2, 2}, {{1, 0}, {3, 2}}},
                    FlattenCase{"Three", {3}, {{1, 1, 1}}},
                    FlattenCase{"OneVertexFirst", {1, 3}, {{1, kMinusOne}, {2, 2, 2}}},
                    FlattenCase{"EmptyPolylinesAddNothing", {0, 2, 0, 0, 2, 0}, {{}, {1, 0}, {}, {}, {3, 2}, {}}},
                    FlattenCase{"OnlyEmpty", {0, 0}, {{}, {}}},
                    FlattenCase{"NoPolylines", {}, {}},
                    FlattenCase{"ManyPolylines", {3, 2, 4, 2, 3, 5, 2, 2, 3, 4},
                                {{1, 1, 1}, {4, 3}, {6, 6, 7, 7}, {10, 9}, {12, 12, 12}, {15, 15, 16, 17, 17},
                                 {20, 19}, {22, 21}, {24, 24, 24}, {27, 27, 28, 28}}}),
    flattenCaseName);

TEST(PolylineDrawOrder, IsAFixedPermutationWhosePrefixesSampleTheWhole) {
    constexpr size_t count = 10000;
    const std::vector<uint32_t> order = polylineDrawOrder(count);
    EXPECT_EQ(order, polylineDrawOrder(count));
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t index = 0; index < count; ++index)
        ASSERT_EQ(sorted[index], index);

    // The first tenth falls evenly into the ten tenths of the dataset's order (binomial spread of
    // a uniform sample: 100 +- 10 each), where a shuffle of a window or of the ends would not.
    std::vector<int> perTenth(10, 0);
    for (size_t place = 0; place < count / 10; ++place)
        ++perTenth[order[place] / (count / 10)];
    for (int tenth = 0; tenth < 10; ++tenth) {
        EXPECT_GT(perTenth[tenth], 60) << tenth;
        EXPECT_LT(perTenth[tenth], 140) << tenth;
    }
    EXPECT_TRUE(polylineDrawOrder(0).empty());
    EXPECT_EQ(polylineDrawOrder(1), std::vector<uint32_t>{0});
}

}  // namespace
