#include "camera/Turntable.h"

#include <cmath>

FlyCamera turntablePose(const FlyCamera& start, const float (&centre)[3], int32_t frame, int32_t frameCount) {
    // In double, so that the last frames of a long movie land as exactly on their angle as the first.
    const double angle = 2.0 * 3.14159265358979323846 * frame / frameCount;
    const double cosAngle = std::cos(angle), sinAngle = std::sin(angle);
    // The rotation that takes the view direction at yaw to the one at yaw + angle:
    // (sin yaw, cos yaw) goes to (sin (yaw + angle), cos (yaw + angle)).
    const double x = start.position.x - centre[0];
    const double z = start.position.z - centre[2];
    FlyCamera pose = start;
    pose.position.x = static_cast<float>(centre[0] + x * cosAngle + z * sinAngle);
    pose.position.z = static_cast<float>(centre[2] + z * cosAngle - x * sinAngle);
    pose.yaw = static_cast<float>(start.yaw + angle);
    return pose;
}

void turnToAxisView(FlyCamera& camera, AxisView view) {
    const float halfTurn = 3.14159265f;
    camera.pitch = 0.0f;
    camera.yaw = 0.0f;
    switch (view) {
    case AxisView::PlusX:
        camera.yaw = -0.5f * halfTurn;
        break;
    case AxisView::MinusX:
        camera.yaw = 0.5f * halfTurn;
        break;
    case AxisView::PlusY:
        camera.pitch = -FlyCamera::pitchLimit;
        break;
    case AxisView::MinusY:
        camera.pitch = FlyCamera::pitchLimit;
        break;
    case AxisView::PlusZ:
        camera.yaw = halfTurn;
        break;
    case AxisView::MinusZ:
        break;
    }
}
