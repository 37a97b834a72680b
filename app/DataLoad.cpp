#include "app/DataLoad.h"

#include <exception>

#include "app/Shell.h"
#include "render/LineGeometryUpload.h"
#include "ui/RecentFiles.h"
#include "ui/ToolBox.h"

std::string lastLoadedFile;

void loadDataFile(const std::string& path) {
    try {
        if (!uploadLineGeometry(path)) {
            reportLoadFailure("file " + currentDataset.fileName + " holds no polylines");
            return;
        }
        lastLoadedFile = path;
        rememberRecentFile(path);
    } catch (const GeometryUploadFailure& failure) {
        endOnFailure(failure.what());
    } catch (const std::exception& failure) {
        reportLoadFailure(failure.what());
    }
}
