#include "render/RenderSettings.h"

const char* const mappingModeNames[mappingModeCount] = {
    "Static",
    "Data dependent",
    "Length dependent",
    "Curvature dependent",
};

RenderSettings renderSettings;
