#pragma once
// What the user asked for in the user interface or with a shortcut, as a value. The tool box and
// the shortcuts return these and change nothing themselves; the shell acts on them in one place
// (app/Shell.h), the way a Dear ImGui widget returns what happened and its caller acts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/Scene.h"

enum class UserAction {
    LoadFile,        // path: replace the scene with the file's dataset
    AddFile,         // path: add the file's dataset to the scene
    RemoveDataset,   // dataset
    SetVisible,      // dataset, visible
    SetStaticColor,  // dataset, color: drawn in that colour alone
    UseMapping,      // dataset: coloured by the mapping again
    SelectDataset,   // dataset: its figures go to the statistics window
    ChooseValue,     // dataset, valueName: read its file again with the data values of that array
    ShowGroup,       // dataset, group: add that group of its polylines as a dataset of its own
    SaveScreenshot,
    SaveScreenshotAs,  // width, height: a screenshot of that size, drawn in tiles
    RecordTurntable,   // seconds, framesPerSecond: a turntable movie of the view
    CancelPicture,     // ends the screenshot or turntable under way, leaving no file
    FrameScene,      // fit the visible datasets into the view
    ResetView,
    ResetSettings,   // every render setting back to its default
    CancelLoad,
    DismissMessage,  // message: index into the shell's messages
    MoveSlabForward, // the slab one step along its axis, or away from the camera
    MoveSlabBack,
    SetPolylineFilter,   // criteria: the lengths, values and spheres of the shown polylines
    SaveShownPolylines,  // path, replaceExisting: write the shown polylines there
};

struct UserRequest {
    UserAction action = UserAction::FrameScene;
    std::string path;
    DatasetId dataset = 0;
    std::string valueName;
    bool visible = true;
    std::array<float, 3> color{};
    size_t message = 0;
    size_t group = 0;  // index into the dataset's LineDataset::groups
    int32_t width = 0;   // SaveScreenshotAs: the picture's size in pixels
    int32_t height = 0;
    float seconds = 0.0f;         // RecordTurntable: the movie's length
    int32_t framesPerSecond = 0;  // RecordTurntable
    PolylineCriteria criteria;
    bool replaceExisting = false;
};
