#pragma once
// The fly camera: mouse look while the right button is held, W/S/A/D/E/Q motion, and the view
// and projection matrices for the frame constants.
//
// Vectors are four floats (w = 1 for points, 0 for directions). Matrices use the row-vector
// convention (p' = p * M, translation in the fourth row) and are kept transposed, which is the
// layout the frame constant block takes them in: stored row i is column i of the matrix.

struct Float4 {
    float x, y, z, w;
};
static_assert(sizeof(Float4) == 16, "Float4 must be four packed floats");

class FlyCamera {
public:
    // Once per frame with the frame time in seconds: mouse look, key motion, view, projection.
    // Long frame times (seconds after a pause) are applied in full; a negative, NaN or infinite
    // frame time counts as 0. A key step that would take an eye coordinate beyond a quarter of
    // the float range, where the view matrix would overflow, is dropped. Reads clientWidth and
    // clientHeight at the time of the call; while either is 0 or less, the projection keeps the
    // last valid aspect ratio.
    void update(float frameSeconds);

    // Applies the relative mouse motion of Mouse::instance() to yaw and pitch when relative mode
    // is in force, requests relative mode while the right button is held (absolute otherwise),
    // clamps pitch and derives forward and up. Because the requested mode only takes effect
    // once the platform has processed events, the frame that first sees the button down does not
    // turn. Without a mouse object the angles are left alone.
    void updateLook();

    Float4 position = {0.0f, 0.4f, 0.75f, 1.0f};
    float yaw = 0.0f;                // radians about the world y axis, never wrapped
    float pitch = 0.0f;              // radians, kept within +-pitchLimit
    float lookSensitivity = 0.004f;  // radians per raw mouse count
    Float4 forward = {0.0f, 0.0f, 1.0f, 0.0f};  // unit view direction
    Float4 up = {0.0f, 1.0f, 0.0f, 0.0f};       // perpendicular to forward, length cos(pitch)
    Float4 viewTransposed[4] = {};        // all zero until the first update
    Float4 projectionTransposed[4] = {};  // all zero until the first update

    static constexpr float pitchLimit = 1.5607964f;  // pi/2 - 0.01
    static constexpr float fieldOfView = 1.0471976f;  // pi/3, vertical
    static constexpr float nearPlane = 0.001f;
    static constexpr float farPlane = 100.0f;

private:
    void moveWithKeys(float frameSeconds);
    void updateView();
    void updateProjection();

    // Negative: the projection mirrors the picture left to right.
    float aspectRatio = -1024.0f / 768.0f;
};

extern FlyCamera flyCamera;
