#pragma once
// The one entry point for opening line data: picks the reader by the file's extension. ".obj"
// files go to loadLineFile unchanged (positions and values already in [0, 1], clamped). The other
// types hold real units and are fitted into the unit cube (see LineDataset) before the same
// preprocessing.

#include <string>
#include <vector>

#include "data/LineDataset.h"
#include "data/LineFileReader.h"

struct LineFileType {
    const char* extension;  // with the dot, lower case: ".vtk"; compared without regard to ASCII
                            // case, but for ".obj", which must be written so
    const char* name;       // for dialogs and help texts: "Legacy VTK polydata"
};

// Every type loadLineDataFile reads, ".obj" first: .obj, .vtk, .tck, .trk, .csv, .trx, .vtp. A
// ".tsf" file is no type of its own; it is read beside the ".tck" file of the same name.
const std::vector<LineFileType>& lineFileTypes();

// The file dialog's type filters: every readable type at once first, then each on its own:
// ".obj;.vtk;.tck;.trk;.csv;.trx;.vtp", ".obj", ".vtk", ".tck", ".trk", ".csv", ".trx", ".vtp".
std::vector<std::string> lineFileTypeFilters();

// Loads the file at path into dataset, as loadLineFile does for ".obj" files (which it calls):
// the statistics are reset in every case; the extension is checked ("extension error: " +
// extension for any other); a missing file fails with "file <name> does not exist"; fileName is
// replaced once the file was found; a directory fails with "<name> is a directory", a named pipe,
// socket or device with "<name> is not a regular file" (neither is opened in a way that could
// wait), a file that cannot be opened with "failed to load file <name>", memory running out with
// "not enough memory to load file <name>"; the polylines are replaced only when reading
// succeeded, then preprocessed. Failures are std::runtime_error
// (std::filesystem::filesystem_error when the file system refuses a status query); reader
// failures read "<file>: line N: <what>" or "<file>: byte N: <what>", naming where reading
// stopped. A file that starts with the signature of another type than its extension names
// ("TRACK", "mrtrix tracks", "# vtk DataFile", a zip archive's "PK\3\4", "<VTKFile" after the
// XML declaration) fails with "<file>: byte 0: the extension says <type> (<ext>) but the content
// is <type> (<ext>)". A folder that holds "header.json" is read as a TRX file, whatever its name.
// valueName picks the data value by name, one of the dataset.valueNames a load of the file lists:
// a VTK POINT_DATA SCALARS or FIELD array, a CSV column, a TrackVis scalar or property, the
// file name of the ".tsf" file beside a ".tck" file, a TRX "dpv" array or a ".vtp" PointData
// array; a name the file does not offer fails. Empty picks each reader's default (see the
// readers' headers). ".obj" files ignore valueName.
// A binary file cut short loads the polylines complete before the cut and says so in
// dataset.loadWarnings and on stderr. Peak memory: each reader's (see their headers), which counts
// the file's bytes, held whole while it is read (but for ".tck", ".tsf" and ".trk" files, read in
// blocks, and a TRX file, whose entries are read in pieces), and the new polylines, on top of
// the previous polylines.
// progress, when given, follows the load and may cancel it as loadLineFile's does (see
// LoadProgress): phase Reading while the file is read, Measuring from the fitting on; ".tck"
// files (with their ".tsf" file) and ".trk" files are read in blocks on all cores (see
// TckReader.h, TrkReader.h), a cancellation seen before each block; the other types are read in pieces of 1 MiB, a cancellation seen
// between the pieces; for all, once more after the reader built the polylines (none later);
// LoadCancelled then leaves dataset exactly as it was passed in.
void loadLineDataFile(LineDataset& dataset, const std::string& path,
                      const std::string& valueName = {}, LoadProgress* progress = nullptr);
