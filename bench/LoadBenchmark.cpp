// Speed and memory of loading a line-data file: loadLineFile and preprocessLines on a generated
// file of one million vertices (10 000 polylines x 100 vertices, about 48 MB), next to a plain
// read of the same file with a newline count as the baseline.
//
// Run: filumen-bench-load [benchmark options], on an otherwise idle machine: all times are wall
// clock. The input is written to the temporary directory at start. bytes_per_second is always
// measured against the file's size, so the figures compare directly; items_per_second counts
// vertices.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/LineDataset.h"
#include "data/LineParser.h"
#include "tools/LineFileWriter.h"
#include "tools/SceneGenerator.h"

extern char** environ;

namespace {

const SceneOptions benchmarkScene{SceneKind::Synthetic, 10000, 100, 1};
const char* const peakOption = "--measure-load-peak";

struct BenchmarkInput {
    std::string path;
    int64_t byteCount = 0;
    int64_t vertexCount = 0;
};

BenchmarkInput input;

// Written afresh on every run (it takes a fraction of a second), so a file left by an older
// generator is never measured; the rename keeps parallel runs from reading a half-written file.
void writeBenchmarkInput() {
    namespace fs = std::filesystem;
    fs::path path = fs::temp_directory_path() / "filumen-bench-synthetic-10000x100.obj";
    std::string partial = path.string() + "." + std::to_string(getpid());
    LineFileSummary summary = writeLineFile(partial, benchmarkScene);
    fs::rename(partial, path);
    input = {path.string(), static_cast<int64_t>(summary.byteCount),
             static_cast<int64_t>(summary.vertexCount)};
}

void setThroughput(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * input.byteCount);
    state.SetItemsProcessed(state.iterations() * input.vertexCount);
}

int64_t countNewlines(const char* text, size_t size) {
    int64_t count = 0;
    const char* end = text + size;
    while ((text = static_cast<const char*>(std::memchr(text, '\n', end - text))) != nullptr) {
        ++count;
        ++text;
    }
    return count;
}

// Plain: one read into freshly allocated memory, then a newline count with memchr.
void BM_ReadAndCountNewlines(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream stream(input.path, std::ios::in | std::ios::binary);
        std::unique_ptr<char[]> text(new char[input.byteCount]);
        stream.read(text.get(), input.byteCount);
        benchmark::DoNotOptimize(countNewlines(text.get(), stream.gcount()));
    }
    setThroughput(state);
}
BENCHMARK(BM_ReadAndCountNewlines)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same into one buffer reused by every iteration: without the page faults of fresh memory,
// which on some machines cost more than the copy itself.
void BM_ReadAndCountNewlinesReusedBuffer(benchmark::State& state) {
    std::unique_ptr<char[]> text(new char[input.byteCount]());
    for (auto _ : state) {
        std::ifstream stream(input.path, std::ios::in | std::ios::binary);
        stream.read(text.get(), input.byteCount);
        benchmark::DoNotOptimize(countNewlines(text.get(), stream.gcount()));
    }
    setThroughput(state);
}
BENCHMARK(BM_ReadAndCountNewlinesReusedBuffer)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole call as the viewer makes it: checks, read, parse, preprocessing, freeing the
// previous polylines.
void BM_LoadLineFile(benchmark::State& state) {
    LineDataset dataset;
    for (auto _ : state) loadLineFile(dataset, input.path);
    setThroughput(state);
}
BENCHMARK(BM_LoadLineFile)->UseRealTime()->Unit(benchmark::kMillisecond);

// Only what the loader itself times as loadingTime: checks, read and parse, without preprocessing.
void BM_LoadLineFileParseOnly(benchmark::State& state) {
    LineDataset dataset;
    for (auto _ : state) {
        loadLineFile(dataset, input.path);
        state.SetIterationTime(dataset.loadingTime);
    }
    setThroughput(state);
}
BENCHMARK(BM_LoadLineFileParseOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

// The polylines exactly as the parser leaves them: generated positions and data, curvature
// negative.
std::vector<Polyline> parsedPolylines() {
    std::vector<Polyline> polylines;
    generateScene(benchmarkScene, [&](const GeneratedPolyline& generated) {
        Polyline& polyline = polylines.emplace_back();
        for (const GeneratedVertex& v : generated) {
            polyline.push_back({{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)},
                                static_cast<float>(v.data),
                                -1.0f});
        }
    });
    return polylines;
}

void BM_PreprocessLines(benchmark::State& state) {
    const std::vector<Polyline> parsed = parsedPolylines();
    LineDataset dataset;
    for (auto _ : state) {
        state.PauseTiming();
        dataset.polylines = parsed;
        resetStatistics(dataset);
        state.ResumeTiming();
        preprocessLines(dataset);
    }
    setThroughput(state);
}
BENCHMARK(BM_PreprocessLines)->UseRealTime()->Unit(benchmark::kMillisecond);

// Peak resident size of this process image. Read from /proc rather than getrusage, whose
// ru_maxrss survives exec and would report the parent's peak in the child.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;  // given in kB
    }
    return -1;
}

// Child side: load the file once and print the peak resident size before and after.
int measureLoadPeak(const char* path) {
    double before = peakResidentMiB();
    LineDataset dataset;
    loadLineFile(dataset, path);
    double after = peakResidentMiB();
    if (before < 0 || after < 0) return 1;
    std::printf("%f %f\n", before, after);
    return 0;
}

// Runs measureLoadPeak in a fresh process of this program, so that nothing this process holds
// (the benchmarks' own copies of the polylines) counts towards the peak. False if the child
// could not be started or failed.
bool measureLoadPeakInChild(double& peakMiB) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string path = input.path;
    char* arguments[] = {const_cast<char*>("filumen-bench-load"), const_cast<char*>(peakOption), path.data(),
                         nullptr};
    pid_t child = 0;
    int spawnError = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char reply[128] = {};
    ssize_t length = spawnError == 0 ? read(pipeEnds[0], reply, sizeof reply - 1) : -1;
    close(pipeEnds[0]);
    int status = 0;
    if (spawnError == 0) waitpid(child, &status, 0);
    double before = 0;
    double after = 0;
    if (length <= 0 || std::sscanf(reply, "%lf %lf", &before, &after) != 2 || status != 0) return false;
    peakMiB = after - before;
    return true;
}

// One load in a child process; reports its peak memory above the process's start, the file's
// size, and the bound it should stay under: the file plus two copies of the vertices.
void BM_LoadPeakMemory(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        if (!measureLoadPeakInChild(peak)) {
            state.SkipWithError("the child process that loads the file failed");
        }
    }
    const double mebibyte = 1024.0 * 1024.0;
    double fileMiB = input.byteCount / mebibyte;
    double vertexMiB = input.vertexCount * sizeof(LineVertex) / mebibyte;
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = fileMiB;
    state.counters["file+2xvertices_MiB"] = fileMiB + 2 * vertexMiB;
}
BENCHMARK(BM_LoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], peakOption) == 0) return measureLoadPeak(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    writeBenchmarkInput();
    std::printf("input: %s, %lld bytes, %lld vertices\n", input.path.c_str(),
                static_cast<long long>(input.byteCount), static_cast<long long>(input.vertexCount));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
