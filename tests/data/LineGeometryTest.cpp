// Flattening polylines into the vertex list and the strip-with-adjacency index list.

#include <gtest/gtest.h>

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
    std::vector<uint32_t> indices;
};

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

    EXPECT_EQ(indices, testCase.indices);
    std::vector<LineVertex> expectedVertices;
    for (const Polyline& polyline : dataset.polylines) {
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
    testing::Values(FlattenCase{"FourAndFive", {4, 5}, {1, 1, 2, 2, 5, 5, 6, 7, 7}},
                    FlattenCase{"TwoAndTwo", {2, 2}, {1, 0, 3, 2}},
                    FlattenCase{"Three", {3}, {1, 1, 1}},
                    FlattenCase{"OneVertexFirst", {1, 3}, {1, kMinusOne, 2, 2, 2}},
                    FlattenCase{"EmptyPolylinesAddNothing", {0, 2, 0, 0, 2, 0}, {1, 0, 3, 2}},
                    FlattenCase{"OnlyEmpty", {0, 0}, {}},
                    FlattenCase{"NoPolylines", {}, {}}),
    flattenCaseName);

}  // namespace
