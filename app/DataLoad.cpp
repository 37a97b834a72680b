#include "app/DataLoad.h"

#include <exception>

#include "app/Shell.h"
#include "render/LineGeometryUpload.h"
#include "ui/ToolBox.h"

void loadDataFile(const std::string& path) {
    try {
        if (!uploadLineGeometry(path)) {
            reportLoadFailure("file " + currentDataset.fileName + " holds no polylines");
        }
    } catch (const GeometryUploadFailure& failure) {
        endOnFailure(failure.what());
    } catch (const std::exception& failure) {
        reportLoadFailure(failure.what());
    }
}
