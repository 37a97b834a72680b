/*
 * Defines the shared window size, 1024 x 768 until it is written.
 */
#include "app/ClientArea.h"

int32_t clientWidth = 1024;
int32_t clientHeight = 768;
