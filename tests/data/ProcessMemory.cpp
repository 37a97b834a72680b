/*
 * Finds the VmSize line in /proc/self/status, skips its seven-character label and multiplies the
 * number by 1024; without such a line the result is 0.
 */
#include "ProcessMemory.h"

#include <cstdlib>
#include <fstream>
#include <string>

size_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return static_cast<size_t>(std::atoll(line.c_str() + 7)) * 1024;  // given in kB
        }
    }
    return 0;
}
