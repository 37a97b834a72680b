#pragma once
// The one mouse object: pointer mode, motion and right button, fed with window events by the
// platform layer (platform/MouseGlfw.*). This part holds no window-system code, so the camera
// and its tests use it without a display.

enum class MouseMode { Absolute, Relative };

struct MouseState {
    MouseMode positionMode;  // the mode in force at the time of the read
    int x;                   // relative: motion since the previous read (device counts, +x right);
    int y;                   //   absolute: pointer position in client pixels (+y down)
    bool rightButton;        // true while the right button is held
};

class Mouse {
public:
    // Only one mouse may exist at a time: constructing a second throws std::logic_error.
    Mouse();
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // The live mouse, or nullptr when none exists.
    static Mouse* instance();

    // Requests a mode. Requesting the mode in force changes nothing; a change takes effect only
    // when the platform next processes events (applyPendingMode), and getState reports the mode
    // in force until then.
    void setMode(MouseMode mode);
    // In relative mode the reported motion is consumed by the read: whole counts are reported,
    // a fraction left over (from a scaled, non-raw pointer) is kept for the next read.
    MouseState getState();

    // Event side, called by the platform layer while it processes window events.
    bool hasPendingMode() const;
    MouseMode pendingMode() const;
    // Puts the requested mode in force; motion gathered under the old mode is dropped.
    void applyPendingMode();
    void onRightButton(bool pressed);
    void onPointerMoved(int x, int y);
    // Ignored unless relative mode is in force; non-finite motion is ignored as well.
    void onRelativeMotion(double dx, double dy);
    // The right button counts as released and motion not yet read is dropped: a release that
    // happens while another window has the focus never arrives here.
    void onFocusLost();

private:
    MouseMode modeInForce = MouseMode::Absolute;
    MouseMode requestedMode = MouseMode::Absolute;
    int pointerX = 0;
    int pointerY = 0;
    double motionX = 0.0;
    double motionY = 0.0;
    bool rightButtonDown = false;
};
