#pragma once
// Runs a line-data reader on bytes held in memory and keeps what came of it, for the tables of
// good and malformed files.

#include <functional>
#include <string>
#include <vector>

#include "data/LineDataset.h"
#include "data/RealUnitLines.h"
#include "tools/SceneGenerator.h"

struct ReadOutcome {
    std::string error;     // the std::runtime_error's message; empty when reading succeeded
    std::string messages;  // what the reader wrote to stderr
    LineDataset dataset;   // the fitted polylines and the warnings; not preprocessed
};

// Two polylines of 2 and 3 vertices inside the unit cube, data values 0.5 0.6 and 0.1 0.2 0.3.
// The tools' writers put them into files in millimetres: (-45, 50, -30) (-30, 50, -30) and
// (15, 95, 0) (30, 95, 0) (45, 110, 0), data 1.55 1.8 and 0.55 0.8 1.05.
std::vector<GeneratedPolyline> twoPolylines();

// Calls read with fresh lines and, when it returns, moves the fitted polylines into the outcome.
ReadOutcome readWith(const std::function<void(RealUnitLines&)>& read);

// The vertex count of every polyline, in order.
std::vector<size_t> polylineSizes(const LineDataset& dataset);

// A file's bytes with `from` replaced by `to` (the first occurrence; a failed test when absent).
std::string replaced(std::string bytes, const std::string& from, const std::string& to);

// One table row's expectations: either an error whose message starts with `error`, or polylines of
// these sizes and, when `warning` is not empty, exactly that one warning (also on stderr).
struct ReadExpectation {
    std::string error;
    std::vector<size_t> sizes = {};
    std::string warning = {};
};

void expectOutcome(const ReadOutcome& outcome, const ReadExpectation& expected);

// The same outcome, bit for bit: failure, messages, warnings, tracks, fitting, value names.
void expectSameOutcome(const ReadOutcome& got, const ReadOutcome& want);
