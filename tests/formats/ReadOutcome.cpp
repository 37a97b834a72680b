/*
 * Holds the helpers with which reader tests turn a read into a value and compare it. A reader runs
 * under a stderr capture, and its exception text, its output and its fitted polylines end up in
 * one ReadOutcome. That outcome is then checked either against a table row or against a second
 * outcome taken as the reference.
 */
#include "ReadOutcome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

std::vector<GeneratedPolyline> twoPolylines() {
    // Each vertex lists x, y, z and then its data value.
    return {{{0.1, 0.2, 0.3, 0.5}, {0.2, 0.2, 0.3, 0.6}},
            {{0.5, 0.5, 0.5, 0.1}, {0.6, 0.5, 0.5, 0.2}, {0.7, 0.6, 0.5, 0.3}}};
}

ReadOutcome readWith(const std::function<void(RealUnitLines&)>& read) {
    ReadOutcome outcome;
    RealUnitLines lines;
    testing::internal::CaptureStderr();
    try {
        read(lines);
        // Inside the try, so a runtime_error from the fitting is recorded like one from the
        // reader; after either, the capture is still ended below.
        lines.moveFittedInto(outcome.dataset);
    } catch (const std::runtime_error& error) {
        outcome.error = error.what();
    }
    outcome.messages = testing::internal::GetCapturedStderr();
    return outcome;
}

std::vector<size_t> polylineSizes(const LineDataset& dataset) {
    std::vector<size_t> sizes;
    for (const ConstPolylineView polyline : dataset.polylines) {
        sizes.push_back(polyline.size());
    }
    return sizes;
}

std::string replaced(std::string bytes, const std::string& from, const std::string& to) {
    const size_t at = bytes.find(from);
    // EXPECT_NE does not leave the function, so the return checks again and hands back the bytes
    // unchanged.
    EXPECT_NE(at, std::string::npos) << "no '" << from << "' to replace";
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

void expectOutcome(const ReadOutcome& outcome, const ReadExpectation& expected) {
    if (!expected.error.empty()) {
        // A read that wrongly succeeds has an empty error, which cannot equal the expected prefix.
        // Sizes and warnings go unchecked for failing rows.
        EXPECT_EQ(outcome.error.substr(0, expected.error.size()), expected.error);
        return;
    }
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(polylineSizes(outcome.dataset), expected.sizes);
    if (expected.warning.empty()) {
        EXPECT_TRUE(outcome.dataset.loadWarnings.empty()) << outcome.messages;
        EXPECT_EQ(outcome.messages, "");
    } else {
        EXPECT_EQ(outcome.dataset.loadWarnings, std::vector<std::string>{expected.warning});
        EXPECT_EQ(outcome.messages, expected.warning + "\n");
    }
}

void expectSameOutcome(const ReadOutcome& got, const ReadOutcome& want) {
    EXPECT_EQ(got.error, want.error);
    EXPECT_EQ(got.messages, want.messages);
    EXPECT_EQ(got.dataset.loadWarnings, want.dataset.loadWarnings);
    EXPECT_EQ(got.dataset.valueNames, want.dataset.valueNames);
    EXPECT_EQ(got.dataset.valueName, want.dataset.valueName);
    // ASSERT leaves the function on a mismatch, as the loop below indexes both datasets with the
    // sizes of want.
    ASSERT_EQ(polylineSizes(got.dataset), polylineSizes(want.dataset));
    for (size_t p = 0; p < want.dataset.polylines.size(); ++p) {
        // Comparing bytes tells 0.0 from -0.0 and accepts identical NaNs, unlike ==.
        EXPECT_EQ(std::memcmp(got.dataset.polylines[p].data(), want.dataset.polylines[p].data(),
                              want.dataset.polylines[p].size() * sizeof(LineVertex)),
                  0)
            << "polyline " << p;
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(got.dataset.originalBoundsMin[axis], want.dataset.originalBoundsMin[axis]);
        EXPECT_EQ(got.dataset.originalBoundsMax[axis], want.dataset.originalBoundsMax[axis]);
    }
    EXPECT_EQ(got.dataset.originalDataMin, want.dataset.originalDataMin);
    EXPECT_EQ(got.dataset.originalDataMax, want.dataset.originalDataMax);
}
