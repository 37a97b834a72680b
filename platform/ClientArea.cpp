/*
 * Holds one size whose two numbers change together or not at all.
 */
#include "platform/ClientArea.h"

int32_t clientWidth = 1024;
int32_t clientHeight = 768;

bool setClientArea(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return false;
    clientWidth = width;
    clientHeight = height;
    return true;
}
