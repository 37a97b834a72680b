/*
 * Turns command-line arguments that are already split into options and values into the clipping
 * fields of RenderSettings. applyClippingOptions walks the arguments in order, giving applyClip
 * each --clip value with a running plane number and applySlab each --slab value. Both split their
 * value at commas, share parsePlacement for axis and position, and write to settings once their
 * whole value has passed. Arguments before a bad one have been applied by then, so after a false
 * return settings may be partly changed.
 */
#include "tools/ClippingOptions.h"

#include <cmath>
#include <string_view>

#include "platform/NumberText.h"

const std::vector<CommandLineOption> clippingCommandLineOptions = {{"--clip", true}, {"--slab", true}};

const char* const clippingUsage =
    "  --clip AXIS,POSITION[,flip]\n"
    "                a clipping plane across AXIS (x, y or z) at POSITION: keeps the side at or\n"
    "                below POSITION (flip: at or above); repeatable, up to three\n"
    "  --slab AXIS,POSITION,THICKNESS\n"
    "                keeps only what lies within THICKNESS / 2 of POSITION along AXIS\n";

namespace {

constexpr int maxClipPlanes = 3;

// The fields of value split at commas.
std::vector<std::string_view> commaFields(std::string_view value) {
    // The fields are views into the characters of value, so they are good only while the caller's
    // text lives.
    std::vector<std::string_view> fields;
    for (size_t comma = value.find(','); comma != std::string_view::npos; comma = value.find(',')) {
        fields.push_back(value.substr(0, comma));
        value.remove_prefix(comma + 1);
    }
    // What follows the last comma counts as a field even when empty: "x,2," gives "x", "2" and "",
    // which applyClip refuses because the third is not "flip". A value without commas gives one
    // field.
    fields.push_back(value);
    return fields;
}

bool parseFinite(std::string_view text, float& value) {
    return parseNumber(text, value) && std::isfinite(value);
}

// An axis x, y or z (a camera-facing plane has no place in the files' units) and a position.
bool parsePlacement(std::string_view axisText, std::string_view positionText, ClipAxis& axis, float& position) {
    const ClipAxis axes[] = {ClipAxis::X, ClipAxis::Y, ClipAxis::Z};
    for (ClipAxis candidate : axes) {
        // The enumerator's number indexes clipAxisKeys, so the table has to keep the order of
        // ClipAxis. The match is exact: a space before the letter makes it fail.
        if (axisText == clipAxisKeys[int(candidate)]) {
            axis = candidate;
            return parseFinite(positionText, position);
        }
    }
    return false;
}

// --clip AXIS,POSITION[,flip] into the clipping plane numbered plane.
bool applyClip(std::string_view value, int plane, RenderSettings& settings) {
    const std::vector<std::string_view> fields = commaFields(value);
    ClipAxis axis = ClipAxis::X;
    float position = 0.0f;
    // The count is tested first because the later conditions index fields[2] and fields[1].
    if (fields.size() < 2 || fields.size() > 3 || (fields.size() == 3 && fields[2] != "flip") ||
        !parsePlacement(fields[0], fields[1], axis, position))
        return false;
    const bool flip = fields.size() == 3;
    // Pointers to the separately named fields of the three planes let plane pick a set by index.
    // It must be 0, 1 or 2; the caller's count ensures that.
    const struct {
        bool* enabled;
        ClipAxis* axis;
        float* position;
        bool* flip;
    } targets[maxClipPlanes] = {
        {&settings.clip0Enabled, &settings.clip0Axis, &settings.clip0Position, &settings.clip0Flip},
        {&settings.clip1Enabled, &settings.clip1Axis, &settings.clip1Position, &settings.clip1Flip},
        {&settings.clip2Enabled, &settings.clip2Axis, &settings.clip2Position, &settings.clip2Flip},
    };
    *targets[plane].enabled = true;
    *targets[plane].axis = axis;
    *targets[plane].position = position;
    *targets[plane].flip = flip;
    return true;
}

// --slab AXIS,POSITION,THICKNESS.
bool applySlab(std::string_view value, RenderSettings& settings) {
    const std::vector<std::string_view> fields = commaFields(value);
    ClipAxis axis = ClipAxis::X;
    float position = 0.0f;
    float thickness = 0.0f;
    // A thickness of 0 is accepted. NaN has to be stopped by parseFinite, since NaN < 0 is false
    // and would pass the last test.
    if (fields.size() != 3 || !parsePlacement(fields[0], fields[1], axis, position) ||
        !parseFinite(fields[2], thickness) || thickness < 0.0f)
        return false;
    // A second --slab overwrites the first, so the last one counts.
    settings.slabEnabled = true;
    settings.slabAxis = axis;
    settings.slabPosition = position;
    settings.slabThickness = thickness;
    return true;
}

}  // namespace

bool applyClippingOptions(const CommandLine& commandLine, RenderSettings& settings, std::string& error) {
    int clips = 0;
    for (const CommandLineArgument& argument : commandLine.arguments) {
        bool valid = true;
        if (argument.option == "--clip") {
            // Tested before applyClip runs, as a fourth plane would index past the end of its
            // table.
            if (clips == maxClipPlanes) {
                error = "at most three --clip planes";
                return false;
            }
            valid = applyClip(argument.value, clips++, settings);
        } else if (argument.option == "--slab") {
            // Arguments that are neither option keep valid true and are passed over, so a tool can
            // hand in its whole command line.
            valid = applySlab(argument.value, settings);
        }
        if (!valid) {
            error = "invalid value '" + std::string(argument.value) + "' for " + std::string(argument.option);
            return false;
        }
    }
    return true;
}
