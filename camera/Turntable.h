#pragma once
// Camera poses for turntable movies and axis views: figures seen from fixed directions.

#include <cstdint>

#include "camera/FlyCamera.h"

// The pose of frame `frame` of a turntable of frameCount frames (frameCount at least 1): start
// turned by 2 pi * frame / frameCount about the vertical axis through centre, position and yaw
// together, so that what start looks at stays in the same place of the picture's turn. Elevation
// (pitch) and distance from the axis stay. Only position, yaw and pitch are set; the matrices
// follow at the next update.
FlyCamera turntablePose(const FlyCamera& start, const float (&centre)[3], int32_t frame, int32_t frameCount);

// The six views along the axes, named by the side they look from: PlusX looks from +x along -x,
// MinusZ from -z along +z (the start pose's direction), PlusY from above.
enum class AxisView { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

// Sets yaw and pitch for the view. Seen from above or below, the pitch is the camera's limit
// (pitchLimit, half a degree off the vertical), with +z (from above) or -z (from below) towards
// the top of the picture. The position stays; frame the data afterwards (FlyCamera::frameBox).
void turnToAxisView(FlyCamera& camera, AxisView view);
