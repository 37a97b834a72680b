#pragma once
// What an empty viewer shows: one line, centred in the part of the view right of the tool box,
// that says how to open a file. Drawn with Dear ImGui's background draw list, over the picture and
// under the windows, so it is never part of the picture the frame passes draw (screenshots leave
// it out). Main thread, inside the user-interface frame.

#include "render/Scene.h"

extern const char* const openFileHint;

// Draws openFileHint on a dark panel, centred between freeLeft (pixels from the display's left
// edge) and the display's right edge, and halfway down, while scene holds no dataset and no load
// runs (loading false).
void drawOpenFileHint(const Scene& scene, bool loading, float freeLeft);
