#pragma once
// The one current line dataset. It exists for the whole run (empty until a file is loaded);
// the shell resets it to an empty dataset at start-up, the loader fills it, and the renderer and
// the tool box read it.

#include "data/LineDataset.h"

extern LineDataset currentDataset;
