// Speed and memory of loading a line-data file: loadLineDataFile and preprocessLines on a generated
// file of one million vertices (10 000 polylines x 100 vertices, about 48 MB), next to a plain
// read of the same file with a newline count as the baseline; and whole-process figures of
// filumen-info --json on that file (and with --large on a 10M-vertex file of about 490 MB; with
// --brain on a whole-brain-like ".tck" file of about 10^8 vertices, 1.2 GB, and its ".tsf" file,
// and on the same tracks and values as a ".trk" file and as a ".trx" file, 1.6 GB each) next to a
// process that only reads the file into fresh memory with one read().
//
// Run: filumen-bench-load [benchmark options] [--large] [--brain], on an otherwise idle machine:
// all times are wall clock. The ".obj" inputs are written to the temporary directory ($TMPDIR) at start; the
// brain files are written once, beside this program in the build tree, and kept for later runs.
// bytes_per_second is always measured against the file's size, so the figures compare directly;
// items_per_second counts vertices. The whole-process rows give the median of 5 runs with their
// CPU time (cpu_ms) and peak resident memory (peak_MiB); run the program under taskset to pin it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/LineDataset.h"
#include "formats/LineDataFile.h"
#include "formats/LineFileOutput.h"
#include "formats/TrkSpace.h"
#include "formats/WrittenLines.h"
#include "tools/LineFileWriter.h"
#include "tools/RealUnitWriters.h"
#include "tools/SceneGenerator.h"

extern char** environ;

namespace {

const SceneOptions benchmarkScene{SceneKind::Synthetic, 10000, 100, 1};
const SceneOptions largeScene{SceneKind::Synthetic, 100000, 100, 1};
// 800 000 streamlines of 50 to 200 vertices: about 10^8 vertices.
const SceneOptions brainScene{SceneKind::Brain, 800000, 200, 1};
const char* const peakOption = "--measure-load-peak";
const char* const measureProcessOption = "--measure-process";
const char* const plainReadOption = "--read-plainly";
const char* const largeOption = "--large";
const char* const brainOption = "--brain";

struct BenchmarkInput {
    std::string path;
    int64_t byteCount = 0;
    int64_t vertexCount = 0;
};

BenchmarkInput input;

// Written afresh on every run (a fraction of a second for the 1M-vertex file, seconds for the
// 10M-vertex one), so a file left by an older generator is never measured; the rename keeps
// parallel runs from reading a half-written file.
BenchmarkInput writeBenchmarkInput(const SceneOptions& scene) {
    namespace fs = std::filesystem;
    const std::string name = "filumen-bench-synthetic-" + std::to_string(scene.polylineCount) + "x" +
                             std::to_string(scene.verticesPerPolyline) + ".obj";
    fs::path path = fs::temp_directory_path() / name;
    std::string partial = path.string() + "." + std::to_string(getpid());
    LineFileSummary summary = writeLineFile(partial, scene);
    fs::rename(partial, path);
    BenchmarkInput written{path.string(), static_cast<int64_t>(summary.byteCount),
                           static_cast<int64_t>(summary.vertexCount)};
    std::printf("input: %s, %lld bytes, %lld vertices\n", written.path.c_str(),
                static_cast<long long>(written.byteCount), static_cast<long long>(written.vertexCount));
    return written;
}

// The folder of this program in the build tree.
std::filesystem::path programFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Gigabytes take a minute to write: made on the first run in a build tree, then kept. The ".tsf"
// file is renamed into place before the ".tck" file, whose presence means both are whole.
BenchmarkInput brainBenchmarkInput() {
    namespace fs = std::filesystem;
    const fs::path path = programFolder() / "brain-100M.tck";
    if (!fs::exists(path)) {
        const fs::path partial = programFolder() / ("brain-100M-part-" + std::to_string(getpid()) + ".tck");
        std::printf("writing %s once for this build tree\n", path.c_str());
        std::fflush(stdout);
        writeSceneFile(partial.string(), brainScene);
        fs::rename(fs::path(partial).replace_extension(".tsf"), fs::path(path).replace_extension(".tsf"));
        fs::rename(partial, path);
    }
    const BenchmarkInput found{path.string(), static_cast<int64_t>(fs::file_size(path)), 0};
    std::printf("input: %s, %lld bytes\n", found.path.c_str(), static_cast<long long>(found.byteCount));
    return found;
}

// The ".tck" file's tracks and values in another type (".trk", ".trx"), written once beside it
// (replaceFile: a failed write leaves no partial file).
BenchmarkInput brainCopyInput(const BenchmarkInput& tck, const char* extension) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(tck.path).replace_extension(extension);
    if (!fs::exists(path)) {
        std::printf("writing %s once for this build tree\n", path.c_str());
        std::fflush(stdout);
        LineDataset dataset;
        loadLineDataFile(dataset, tck.path);
        const std::string failure =
            writeOutputFiles(lineFileOutputs(path.string(), writtenLinesOf(dataset), TrkGrid{}));
        if (!failure.empty()) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            std::exit(1);
        }
    }
    const BenchmarkInput found{path.string(), static_cast<int64_t>(fs::file_size(path)), 0};
    std::printf("input: %s, %lld bytes\n", found.path.c_str(), static_cast<long long>(found.byteCount));
    return found;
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
void BM_LoadLineDataFile(benchmark::State& state) {
    LineDataset dataset;
    for (auto _ : state) loadLineDataFile(dataset, input.path);
    setThroughput(state);
}
BENCHMARK(BM_LoadLineDataFile)->UseRealTime()->Unit(benchmark::kMillisecond);

// Only what the loader itself times as loadingTime: checks, read and parse, without preprocessing.
void BM_LoadLineDataFileParseOnly(benchmark::State& state) {
    LineDataset dataset;
    for (auto _ : state) {
        loadLineDataFile(dataset, input.path);
        state.SetIterationTime(dataset.loadingTime);
    }
    setThroughput(state);
}
BENCHMARK(BM_LoadLineDataFileParseOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    loadLineDataFile(dataset, path);
    double after = peakResidentMiB();
    if (before < 0 || after < 0) return 1;
    std::printf("%f %f\n", before, after);
    return 0;
}

// Runs this program with the given arguments and reads what it prints, so that nothing this
// process holds (the benchmarks' own copies of the polylines) counts towards a measured peak.
// False if the child could not be started, printed nothing or failed.
bool runThisProgram(std::vector<std::string> arguments, std::string& reply) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    arguments.insert(arguments.begin(), "filumen-bench-load");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawnError = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char buffer[256] = {};
    ssize_t length = spawnError == 0 ? read(pipeEnds[0], buffer, sizeof buffer - 1) : -1;
    close(pipeEnds[0]);
    int status = 0;
    if (spawnError == 0) waitpid(child, &status, 0);
    reply = buffer;
    return length > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool measureLoadPeakInChild(double& peakMiB) {
    std::string reply;
    double before = 0;
    double after = 0;
    if (!runThisProgram({peakOption, input.path}, reply) ||
        std::sscanf(reply.c_str(), "%lf %lf", &before, &after) != 2) {
        return false;
    }
    peakMiB = after - before;
    return true;
}

// One load in a child process; reports its peak memory above the process's start, the file's
// size, and the bound it should stay under: the vertices plus 64 MiB (the text is never held
// whole).
void BM_LoadPeakMemory(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        if (!measureLoadPeakInChild(peak)) {
            state.SkipWithError("the child process that loads the file failed");
        }
    }
    const double mebibyte = 1024.0 * 1024.0;
    double vertexMiB = input.vertexCount * sizeof(LineVertex) / mebibyte;
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = input.byteCount / mebibyte;
    state.counters["vertices+64_MiB"] = vertexMiB + 64;
}
BENCHMARK(BM_LoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Whole-process figures, as /usr/bin/time -v gives them: each run is a fresh process, timed from
// its start to its end, with its CPU time and peak resident memory.
struct ProcessFigures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Child side: runs the command in a process of its own, which starts from this small process
// rather than from the benchmark's (a process's peak memory counts what it started from), and
// prints its figures. The command's output is discarded.
int measureProcess(char** command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int discard = open("/dev/null", O_WRONLY);
        dup2(discard, STDOUT_FILENO);
        dup2(discard, STDERR_FILENO);
        execv(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return 1;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    std::printf("%f %f %f\n", wall.count(), cpu, usage.ru_maxrss / 1024.0);  // ru_maxrss in KiB
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// Child side: the baseline of a load, one read of the whole file into fresh memory and a newline
// count (which touches every byte once more, as any reader must).
int readPlainly(const char* path) {
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    const auto size = static_cast<size_t>(std::filesystem::file_size(path));
    std::unique_ptr<char[]> text(new char[size]);
    size_t done = 0;
    while (file >= 0 && done < size) {
        const ssize_t got = read(file, text.get() + done, size - done);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    if (file >= 0) close(file);
    return done == size && countNewlines(text.get(), done) >= 0 ? 0 : 1;
}

void BM_WholeProcess(benchmark::State& state, const BenchmarkInput& file,
                     const std::vector<std::string>& command) {
    ProcessFigures figures;
    for (auto _ : state) {
        std::vector<std::string> arguments = {measureProcessOption};
        arguments.insert(arguments.end(), command.begin(), command.end());
        std::string reply;
        if (!runThisProgram(arguments, reply) ||
            std::sscanf(reply.c_str(), "%lf %lf %lf", &figures.wallSeconds, &figures.cpuSeconds,
                        &figures.peakMiB) != 3) {
            state.SkipWithError("the measured process failed");
            break;
        }
        state.SetIterationTime(figures.wallSeconds);
    }
    state.SetBytesProcessed(state.iterations() * file.byteCount);
    state.counters["cpu_ms"] = benchmark::Counter(figures.cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = figures.peakMiB;
}

// filumen-info beside this program, in the build tree's tools folder.
std::string infoToolPath() {
    return (programFolder().parent_path() / "tools" / "filumen-info").string();
}

void registerWholeProcessBenchmarks(const BenchmarkInput& file, const char* label) {
    const std::string tool = infoToolPath();
    benchmark::RegisterBenchmark((std::string("BM_WholeProcess/info/") + label).c_str(),
                                 BM_WholeProcess, file,
                                 std::vector<std::string>{tool, "--json", file.path})
        ->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_WholeProcess/plain_read/") + label).c_str(),
                                 BM_WholeProcess, file,
                                 std::vector<std::string>{"/proc/self/exe", plainReadOption, file.path})
        ->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], peakOption) == 0) return measureLoadPeak(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], measureProcessOption) == 0) return measureProcess(argv + 2);
    if (argc == 3 && std::strcmp(argv[1], plainReadOption) == 0) return readPlainly(argv[2]);
    bool large = false;
    bool brain = false;
    // In either order, after the benchmark's own options.
    for (; argc >= 2; --argc) {
        if (std::strcmp(argv[argc - 1], largeOption) == 0) {
            large = true;
        } else if (std::strcmp(argv[argc - 1], brainOption) == 0) {
            brain = true;
        } else {
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    input = writeBenchmarkInput(benchmarkScene);
    registerWholeProcessBenchmarks(input, "1M");
    BenchmarkInput largeInput;
    if (large) {
        largeInput = writeBenchmarkInput(largeScene);
        registerWholeProcessBenchmarks(largeInput, "10M");
    }
    BenchmarkInput brainInputs[3];
    if (brain) {
        brainInputs[0] = brainBenchmarkInput();
        registerWholeProcessBenchmarks(brainInputs[0], "brain-100M.tck");
        brainInputs[1] = brainCopyInput(brainInputs[0], ".trk");
        registerWholeProcessBenchmarks(brainInputs[1], "brain-100M.trk");
        brainInputs[2] = brainCopyInput(brainInputs[0], ".trx");
        registerWholeProcessBenchmarks(brainInputs[2], "brain-100M.trx");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
