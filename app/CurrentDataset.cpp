/*
 * Defines the one shared dataset object, default-constructed with the program's other globals.
 */
#include "app/CurrentDataset.h"

LineDataset currentDataset;
