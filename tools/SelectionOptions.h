#pragma once
// The options of filumen-info and filumen-render that choose the shown polylines: length and
// value ranges and include and exclude spheres, in the file's own units.

#include <string>
#include <vector>

#include "data/PolylineSelection.h"
#include "platform/CommandLine.h"

// --min-length, --max-length, --min-value, --max-value, --include, --exclude; each takes a value.
extern const std::vector<CommandLineOption> selectionCommandLineOptions;

// The lines of the options above for a usage text.
extern const char* const selectionUsage;

// When argument is one of the options above, puts its value into criteria and returns true; a bad
// value ("--include 1,2" or a negative radius) leaves its reason in error. Returns false for any
// other argument.
bool applySelectionOption(const CommandLineArgument& argument, PolylineCriteria& criteria, std::string& error);
