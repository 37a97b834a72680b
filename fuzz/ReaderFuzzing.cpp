/*
 * Runs one input through a reader and then through the later steps of a load, in the order they
 * depend on each other: fitting fills the dataset, preprocessing changes it, flattening reads it.
 */
#include "fuzz/ReaderFuzzing.h"

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "data/LineGeometry.h"

void discardReaderMessages() {
    // Static because std::cerr goes on using this stream's buffer after the function returns.
    static std::ofstream discardedMessages("/dev/null");
    std::cerr.rdbuf(discardedMessages.rdbuf());
}

int fuzzReaderInput(const uint8_t* data, size_t size,
                    const std::function<void(uint8_t selector, std::string_view file, RealUnitLines& lines)>& read) {
    if (size == 0) {
        return 0;
    }
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    RealUnitLines lines;
    // Only the reader stands inside the try, so a std::runtime_error from the steps after it still
    // ends the run.
    try {
        read(data[0], file, lines);
    } catch (const std::runtime_error&) {
        return 0;
    }
    LineDataset dataset;
    lines.moveFittedInto(dataset);
    preprocessLines(dataset);
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    return 0;
}
