/*
 * Turns the polyline-filter options of a command line into PolylineCriteria: a repeated bound
 * replaces the earlier one, while repeated spheres add up. The caller passes one argument at a
 * time; the return value says whether the option belongs here, and error alone says whether its
 * value was bad.
 */
#include "tools/SelectionOptions.h"

#include <cmath>

#include "platform/NumberText.h"

// The header's extern declaration gives this const external linkage; without that include it would
// be local to this file.
const std::vector<CommandLineOption> selectionCommandLineOptions = {
    {"--min-length", true}, {"--max-length", true}, {"--min-value", true},
    {"--max-value", true},  {"--include", true},    {"--exclude", true}};

const char* const selectionUsage =
    "  --min-length L, --max-length L\n"
    "                shows only the polylines whose length (the sum of their segments, in the\n"
    "                file's own units) lies within [min, max], bounds included\n"
    "  --min-value V, --max-value V\n"
    "                shows only the polylines whose mean data value (in the file's data units)\n"
    "                lies within [min, max]\n"
    "  --include X,Y,Z,R\n"
    "                shows only the polylines with a vertex inside this sphere (distance to\n"
    "                the centre <= R, in the file's units); repeatable: inside every one\n"
    "  --exclude X,Y,Z,R\n"
    "                hides the polylines with a vertex inside this sphere; repeatable\n";

namespace {

bool parseSphere(std::string_view text, SelectionSphere& sphere) {
    double numbers[4];
    if (!parseNumberList(text, ',', 4, numbers))
        return false;
    // NaN has to be caught here, since NaN < 0.0 is false and would pass the radius test below.
    for (double number : numbers) {
        if (!std::isfinite(number))
            return false;
    }
    // Radius 0 is accepted: "1,2,3,0" gives a sphere that is just the point (1, 2, 3).
    if (numbers[3] < 0.0)
        return false;
    sphere = SelectionSphere{{numbers[0], numbers[1], numbers[2]}, numbers[3]};
    return true;
}

bool parseBound(std::string_view text, double& bound) {
    double value = 0.0;
    if (!parseNumber(text, value) || std::isnan(value))
        return false;
    bound = value;
    return true;
}

}  // namespace

bool applySelectionOption(const CommandLineArgument& argument, PolylineCriteria& criteria, std::string& error) {
    const std::string_view option = argument.option;
    // Points straight into criteria; null means the option is not a bound but may still be a
    // sphere.
    double* bound = option == "--min-length" ? &criteria.minLength
                    : option == "--max-length" ? &criteria.maxLength
                    : option == "--min-value"  ? &criteria.minValue
                    : option == "--max-value"  ? &criteria.maxValue
                                               : nullptr;
    if (bound != nullptr) {
        // parseBound writes only on success, so a bad value keeps the earlier bound.
        if (!parseBound(argument.value, *bound))
            error = std::string("bad number after ") + std::string(option) + ": " + std::string(argument.value);
        return true;
    }
    if (option != "--include" && option != "--exclude")
        return false;
    SelectionSphere sphere;
    if (!parseSphere(argument.value, sphere)) {
        error = std::string(option) + " takes X,Y,Z,R with R >= 0: " + std::string(argument.value);
        return true;
    }
    (option == "--include" ? criteria.include : criteria.exclude).push_back(sphere);
    // Success does not clear error, so a message from an earlier argument stays.
    return true;
}
