/*
 * Forwards key queries through one process-wide function pointer, tested for null before each
 * call.
 */
#include "platform/KeyState.h"

namespace {

KeyStateReader installedReader = nullptr;

}  // namespace

void setKeyStateReader(KeyStateReader reader) {
    installedReader = reader;
}

bool isKeyDown(char key) {
    return installedReader != nullptr && installedReader(key);
}
