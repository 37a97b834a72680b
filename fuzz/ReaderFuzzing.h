#pragma once
// What the libFuzzer targets of the real-unit readers share: their messages kept off the terminal
// and one run of an input through a reader and the rest of a load.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "data/RealUnitLines.h"

// Sends std::cerr to /dev/null: the warnings are still formatted, but writing them to the terminal
// would dominate the run. For LLVMFuzzerInitialize.
void discardReaderMessages();

// Reads one fuzz input: the first byte is handed to read as its selector (which reader, which value
// name), the rest as the file. Whatever read keeps is fitted, preprocessed and flattened as a load
// would. Reader failures are std::runtime_error and expected; anything else ends the run. An empty
// input is skipped. Returns 0, as LLVMFuzzerTestOneInput does.
int fuzzReaderInput(const uint8_t* data, size_t size,
                    const std::function<void(uint8_t selector, std::string_view file, RealUnitLines& lines)>& read);
