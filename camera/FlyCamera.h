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

// A horizontal part of the view: fractions of its width from the left edge, 0 <= left < right <= 1.
struct ViewSpan {
    float left = 0.0f;
    float right = 1.0f;
};

class FlyCamera {
public:
    // Once per frame with the frame time in seconds: mouse look, key motion, view, projection.
    // Long frame times (seconds after a pause) are applied in full; a negative, NaN or infinite
    // frame time counts as 0. A key step that would take an eye coordinate beyond a quarter of
    // the float range, where the view matrix would overflow, is dropped. Reads clientWidth and
    // clientHeight at the time of the call; while either is 0 or less, the projection keeps the
    // last valid aspect ratio.
    void update(float frameSeconds);

    // The view and projection matrices of the pose as it is, for the client size now, without
    // the mouse and the keys (a pose set in code: turntables, pictures).
    void updateMatrices();

    // Applies the relative mouse motion of Mouse::instance() to yaw and pitch when relative mode
    // is in force, requests relative mode while the right button is held (absolute otherwise),
    // clamps pitch and derives forward and up. Because the requested mode only takes effect
    // once the platform has processed events, the frame that first sees the button down does not
    // turn. Without a mouse object the angles are left alone.
    void updateLook();

    // Moves the eye, keeping the viewing direction, so that the axis-aligned box from boundsMin to
    // boundsMax fills the view: the view axis runs through the box's centre and the box's
    // corners all lie inside the view, at least one of them on its edge when the view is shrunk
    // by frameMargin, and every corner at least minFrameDistance in front of the eye (so a box of
    // no extent is seen from that distance). A box that is inverted on any axis (an empty
    // dataset) or not finite leaves the camera alone. Uses the aspect ratio of the last update;
    // the matrices follow at the next one.
    // span is the part of the view's width to fit the box into, as fractions from its left edge
    // (the part a window over the view leaves free): the eye also moves sideways so that the
    // box's centre appears in the middle of that part. The whole width gives the fit above.
    void frameBox(const float (&boundsMin)[3], const float (&boundsMax)[3], ViewSpan span = {});

    // Returns to the start pose: startPosition, yaw and pitch 0, looking along +z.
    void resetPose();

    static constexpr Float4 startPosition = {0.0f, 0.4f, 0.75f, 1.0f};

    Float4 position = startPosition;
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
    static constexpr float frameMargin = 0.05f;        // share of the view kept free around a framed box
    static constexpr float minFrameDistance = 0.01f;  // world units, eye to the centre of a framed box

private:
    void moveWithKeys(float frameSeconds);
    void updateView();
    void updateProjection();
    void deriveAxes();

    // Negative: the projection mirrors the picture left to right.
    float aspectRatio = -1024.0f / 768.0f;
};

extern FlyCamera flyCamera;
