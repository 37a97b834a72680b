#pragma once
// The "Filters" window: the length and value ranges of the shown polylines, with sliders over the
// visible datasets' actual ranges, "every vertex within range", the include and exclude spheres
// (added at the point the view looks at, or typed), and "Shown N of M polylines" in total and per
// dataset; the spheres' outlines in the background draw list (so never in a screenshot, which is
// read before the user interface is drawn); and the "Save Shown Polylines" dialog, which asks
// before it replaces a file. Changes nothing itself: it returns SetPolylineFilter and
// SaveShownPolylines requests. Main thread only, inside the user-interface frame; no GL.

#include <optional>
#include <vector>

#include "data/PolylineSelection.h"
#include "render/Scene.h"
#include "ui/UserRequest.h"

struct PolylineFilterView {
    const PolylineCriteria& criteria;        // in the scene's units (data/PolylineSelection.h)
    std::optional<PolylineRanges> ranges;    // the visible datasets' lengths and mean values
};

// Draws the window, the outlines and the dialog; returns what the user asked for.
std::vector<UserRequest> drawPolylineFilterWindow(const Scene& scene, const PolylineFilterView& view);

// Opens the "Save Shown Polylines" dialog at the next drawPolylineFilterWindow ("File" menu).
void openSaveShownDialog();
