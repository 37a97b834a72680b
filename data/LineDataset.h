#pragma once
// The one loaded line dataset and its preprocessing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/PolylineList.h"

// Values a file gives each polyline as a whole (TRX "dps" arrays), in the file's own units.
struct PolylineValues {
    std::string name;
    std::vector<float> values;  // one per polyline of LineDataset::polylines, in their order
};

// A named subset of a dataset's polylines (TRX "groups").
struct PolylineGroup {
    std::string name;
    std::vector<uint32_t> polylines;  // indices into LineDataset::polylines, in file order
};

struct LineDataset {
    std::string fileName;               // file-name component of the last path given to the loader
    PolylineList polylines;             // file order; may hold empty polylines
    float loadingTime = 0.0f;           // seconds: checking, reading and parsing
    float preprocessTime = 0.0f;        // seconds spent in preprocessLines
    float boundsMin[3] = {1.0f, 1.0f, 1.0f};
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    float dataMin = 1.0f;
    float dataMax = 0.0f;
    int32_t lineCount = 0;              // sum of (n / 2 - 1) over non-empty polylines
    int32_t vertexCount = 0;            // sum of n
    float maxSegmentLength = 0.0f;
    float maxNeighbourLengthSum = 0.0f;

    // Files in their own units (every type but ".obj") are fitted into the unit cube before
    // preprocessing: position' = (position - originalBoundsMin) / the longest side of the original
    // bounds, and data' = (data - originalDataMin) / (originalDataMax - originalDataMin), or 0 when
    // that range is empty. The original figures are the file's own values, kept in double so that
    // large coordinates (geographic ones, say) keep their digits. Unfitted datasets leave them at
    // these initial values, the ends of the unit range the wrong way round.
    bool fitted = false;
    double originalBoundsMin[3] = {1.0, 1.0, 1.0};
    double originalBoundsMax[3] = {0.0, 0.0, 0.0};
    double originalDataMin = 1.0;   // smallest finite data value of the file
    double originalDataMax = 0.0;   // largest finite data value of the file
    // What the reader told the user besides failing, in order (a file cut short, cells it skipped);
    // each message was also written to stderr. Empty for ".obj" files.
    std::vector<std::string> loadWarnings;
    // Every value array of the file that can give the data values, in file order: VTK POINT_DATA
    // SCALARS and FIELD arrays, CSV columns that hold numbers, TrackVis scalars and properties,
    // the ".tsf" file beside a ".tck" file (its file name). Each one is a valueName that
    // loadLineDataFile accepts. Empty for ".obj" files and for files without one.
    std::vector<std::string> valueNames;
    // The one of valueNames the data values came from; empty when there was none to take, and the
    // data values are all 0.
    std::string valueName;
    // Per-polyline value arrays and groups of polylines, in name order; empty for files that have
    // none (only TRX files have them).
    std::vector<PolylineValues> polylineValues;
    std::vector<PolylineGroup> groups;
};

// A data value or a length of dataset (as preprocessed, in the unit cube) in the file's own units:
// the inverse of the fitting above. Unfitted datasets return the value unchanged; a fitted dataset
// whose data range was empty maps every data value to originalDataMin.
double originalDataValue(const LineDataset& dataset, float value);
double originalLength(const LineDataset& dataset, float length);

// Sets every statistic (timings, bounds, data range, counts, length maxima, the fitting figures,
// loadWarnings, the value names, the per-polyline values and the groups) back to its initial
// value; fileName and polylines are left alone.
void resetStatistics(LineDataset& dataset);

// How preprocessLines shares its work out: runs of consecutive polylines with at least
// verticesPerRange vertices each, measured on up to threadCount threads (0: one per hardware
// thread), the calling thread among them.
struct PreprocessSplit {
    unsigned threadCount = 0;
    size_t verticesPerRange = size_t(1) << 16;
};

// Clamps, measures and normalises dataset.polylines in place and fills the statistics. Expects the
// statistics at their initial values (see resetStatistics). Empty polylines are skipped: no vertex
// access, nothing added to counts or bounds. Never fails; empty data or angle ranges give
// non-finite normalised values (0 / 0). A cosine that rounds past -1 or 1 is clamped, so a straight
// run has the angle pi rather than NaN. However the work is split, every vertex and statistic is
// that of one pass over the polylines in order, bit for bit; a split of one range on one thread is
// that pass. Allocates one small record per range.
void preprocessLines(LineDataset& dataset, const PreprocessSplit& split = {});
