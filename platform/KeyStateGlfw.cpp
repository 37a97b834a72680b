#include "platform/KeyStateGlfw.h"

#include <cctype>

#include <GLFW/glfw3.h>
#ifdef FILUMEN_HAVE_X11
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#endif

#include "platform/KeyState.h"

namespace {

GLFWwindow* keyWindow = nullptr;

// GLFW names letter and digit keys by their upper-case character.
bool windowKeyIsDown(char key) {
    int glfwKey = std::toupper(static_cast<unsigned char>(key));
    return glfwGetKey(keyWindow, glfwKey) == GLFW_PRESS;
}

#ifdef FILUMEN_HAVE_X11
Display* keyDisplay = nullptr;

bool physicalKeyIsDown(char key) {
    // Latin-1 key symbols equal their character codes; the lower-case one is on every layout's
    // first level.
    KeySym symbol = static_cast<KeySym>(std::tolower(static_cast<unsigned char>(key)));
    KeyCode code = XKeysymToKeycode(keyDisplay, symbol);
    if (code == 0) {
        return false;
    }
    char keys[32] = {};
    XQueryKeymap(keyDisplay, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
}
#endif

KeyStateReader readerFor(GLFWwindow* window) {
    if (window == nullptr) {
        return nullptr;
    }
#ifdef FILUMEN_HAVE_X11
    keyDisplay = glfwGetX11Display();
    if (keyDisplay != nullptr) {
        return physicalKeyIsDown;
    }
#endif
    return windowKeyIsDown;
}

}  // namespace

void installKeyStateReader(GLFWwindow* window) {
    keyWindow = window;
    setKeyStateReader(readerFor(window));
}
