// Speed of re-selecting the shown polylines (data/PolylineSelection.h) on 10 million vertices
// (100 000 polylines x 100 vertices, a fitted file in millimetres): a length and mean-value range,
// two include spheres and an exclude sphere, all criteria together, and, for the viewer's whole
// step before the upload, the index list of the shown polylines. The viewer runs both on its GPU
// worker; the target is a re-selection in under 100 ms.
//
// Run: filumen-bench-selection [benchmark options]; all times are wall clock (real_time).
// --benchmark_filter=OneThread shows the single-threaded figures next to the parallel ones.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "data/LineDataset.h"
#include "data/LineGeometry.h"
#include "data/PolylineSelection.h"

namespace {

// Random walks with random values, fitted as the loader fits a file in real units: a 200 mm cube.
const LineDataset& benchmarkDataset() {
    static const LineDataset dataset = [] {
        LineDataset made;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_real_distribution<float> step(-0.004f, 0.004f);
        for (int p = 0; p < 100000; ++p) {
            Polyline polyline;
            float point[3] = {unit(random), unit(random), unit(random)};
            const float value = unit(random);
            for (int v = 0; v < 100; ++v) {
                for (float& coordinate : point) coordinate = std::fmin(1.0f, std::fmax(0.0f, coordinate + step(random)));
                polyline.push_back(LineVertex{{point[0], point[1], point[2]}, value + 0.01f * unit(random), -1.0f});
            }
            made.polylines.push_back(std::move(polyline));
        }
        preprocessLines(made);
        made.fitted = true;
        for (int axis = 0; axis < 3; ++axis) {
            made.originalBoundsMin[axis] = -100.0;
            made.originalBoundsMax[axis] = 100.0;
        }
        made.originalDataMin = 0.0;
        made.originalDataMax = 1.0;
        return made;
    }();
    return dataset;
}

PolylineCriteria lengthAndValue() {
    PolylineCriteria criteria;
    criteria.minLength = 20.0;
    criteria.maxValue = 0.7;
    return criteria;
}

PolylineCriteria spheres() {
    PolylineCriteria criteria;
    criteria.include = {{{-30.0, 0.0, 0.0}, 40.0}, {{30.0, 0.0, 0.0}, 40.0}};
    criteria.exclude = {{{0.0, 50.0, 0.0}, 20.0}};
    return criteria;
}

PolylineCriteria everything() {
    PolylineCriteria criteria = spheres();
    criteria.minLength = 20.0;
    criteria.maxValue = 0.7;
    criteria.everyVertexInValueRange = true;
    return criteria;
}

void runSelection(benchmark::State& state, PolylineCriteria (*criteria)(), unsigned threads) {
    const LineDataset& dataset = benchmarkDataset();
    const PolylineCriteria chosen = criteria();
    int64_t shown = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> selection = selectPolylines(dataset, chosen, threads);
        shown = countShown(dataset, selection).polylines;
        benchmark::DoNotOptimize(selection.data());
    }
    state.counters["shown_polylines"] = double(shown);
    state.SetItemsProcessed(state.iterations() * dataset.vertexCount);
}

void SelectLengthAndValue(benchmark::State& state) { runSelection(state, lengthAndValue, 0); }
void SelectSpheres(benchmark::State& state) { runSelection(state, spheres, 0); }
void SelectEverythingAtOnce(benchmark::State& state) { runSelection(state, everything, 0); }
void SelectEverythingAtOnceOneThread(benchmark::State& state) { runSelection(state, everything, 1); }

void SelectAndBuildIndices(benchmark::State& state) {
    const LineDataset& dataset = benchmarkDataset();
    const PolylineCriteria chosen = everything();
    std::vector<uint32_t> indices;
    for (auto _ : state) {
        shownPolylineIndices(dataset, selectPolylines(dataset, chosen), indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * dataset.vertexCount);
}

}  // namespace

BENCHMARK(SelectLengthAndValue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SelectSpheres)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SelectEverythingAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SelectEverythingAtOnceOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SelectAndBuildIndices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
