#pragma once
// The clipping options of filumen-render and filumen-info: up to three clipping planes and a slab
// across the x, y or z axis, in the files' own units. Clipping is a view: filumen-render cuts the
// picture with them, filumen-info takes and checks the same options so that one command line
// serves both, and neither changes which polylines are shown, counted or saved.

#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "render/RenderSettings.h"

// --clip AXIS,POSITION[,flip] (repeatable, up to three) and --slab AXIS,POSITION,THICKNESS.
extern const std::vector<CommandLineOption> clippingCommandLineOptions;

// The lines of the options above for a usage text.
extern const char* const clippingUsage;

// Every --clip of commandLine, in order, into the first, second and third clipping plane of
// settings, and --slab into its slab. Without flip a plane keeps the side at or below POSITION; a
// slab keeps |coordinate - POSITION| <= THICKNESS / 2. Returns false with the reason in error for
// a fourth --clip, an axis other than x, y or z, a position that is not a finite number, a
// negative thickness, or a wrong number of fields.
bool applyClippingOptions(const CommandLine& commandLine, RenderSettings& settings, std::string& error);
