#include "ui/ToolBox.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ClientArea.h"
#include "render/RenderSettings.h"
#include "ui/ColorLegend.h"
#include "ui/DisplayName.h"
#include "ui/FileBrowser.h"
#include "ui/ImGuiText.h"
#include "ui/OpenFileHint.h"
#include "ui/RecentFiles.h"

bool showStatistics = true;
std::vector<float> frameRateHistory;

namespace {

// What the user asked for in the frame being laid out; drawToolBox hands them over at its end.
std::vector<UserRequest> requests;

void ask(UserAction action, std::string path = {}) {
    UserRequest request;
    request.action = action;
    request.path = std::move(path);
    requests.push_back(std::move(request));
}

void askAbout(UserAction action, DatasetId dataset) {
    UserRequest request;
    request.action = action;
    request.dataset = dataset;
    requests.push_back(std::move(request));
}

float lastToolBoxRightEdge = 0.0f;

// What a file confirmed in the browser is for: the dialog is shared by "Load Data-File" and
// "Add Data-File".
UserAction browserPurpose = UserAction::LoadFile;

constexpr float sectionIndent = 20.0f;
// Longer file names and folders are elided in the statistics window, the recent files menu and the
// progress line, which would otherwise outgrow the screen.
constexpr float fileNameWidthInFontSizes = 24.0f;

std::string shownFileName(std::string_view bytes) {
    return uiDisplayName(bytes, fileNameWidthInFontSizes * ImGui::GetFontSize());
}

// Opens an indented content block under a collapsing header; false (and nothing to close) while
// the header is closed. idScope, when given, keeps labels that repeat across sections distinct.
bool beginSection(const char* header, ImGuiTreeNodeFlags flags, const char* idScope = nullptr) {
    if (!ImGui::CollapsingHeader(header, flags)) {
        return false;
    }
    if (idScope != nullptr) {
        ImGui::PushID(idScope);
    }
    ImGui::Indent(sectionIndent);
    return true;
}

void endSection(const char* idScope = nullptr) {
    ImGui::Unindent(sectionIndent);
    if (idScope != nullptr) {
        ImGui::PopID();
    }
}

// The mode lists edit a plain int: MappingMode and ColorMap are enums and must not be written
// through an int*. The list of a mode that is not a colour leaves Direction out.
void editMappingMode(const char* label, MappingMode& mode, bool colorOnly) {
    MappingMode choices[mappingModeCount];
    const char* names[mappingModeCount];
    int count = 0;
    int current = 0;
    for (int index = 0; index < mappingModeCount; ++index) {
        if (!colorOnly && MappingMode(index) == MappingMode::Direction)
            continue;
        if (MappingMode(index) == mode)
            current = count;
        choices[count] = MappingMode(index);
        names[count++] = mappingModeNames[index];
    }
    if (ImGui::Combo(label, &current, names, count)) {
        mode = choices[current];
    }
}

void editColorMap(const char* label, ColorMap& map) {
    int index = static_cast<int>(map);
    if (ImGui::Combo(label, &index, colorMapNames, colorMapCount)) {
        map = static_cast<ColorMap>(index);
    }
}

void editClipAxis(const char* label, ClipAxis& axis) {
    int index = static_cast<int>(axis);
    if (ImGui::Combo(label, &index, clipAxisNames, clipAxisCount)) {
        axis = static_cast<ClipAxis>(index);
    }
}

// The scene's own units in the frame being laid out, for the sliders that place the clipping
// planes and the slab.
SceneUnits shownUnits;

double longestSide(const SceneUnits& units) {
    double side = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        side = std::max(side, units.high[axis] - units.low[axis]);
    }
    return side > 0.0 ? side : 1.0;
}

// The plane a Position row of row's section lies on: the section's Plane setting.
ClipAxis sectionAxis(const RenderSettingRow& row) {
    for (const RenderSettingRow& other : renderSettingTable) {
        if (other.kind == SettingKind::Plane && std::strcmp(other.section, row.section) == 0) {
            return *static_cast<const ClipAxis*>(settingField(renderSettings, other));
        }
    }
    return ClipAxis::X;
}

// A slider over the scene: a coordinate runs over the scene's bounds on its axis (and a little
// beyond, so that the ends keep everything or nothing), a depth from the camera over three times
// the scene's longest side, a thickness up to that side. Ctrl+click types any value.
void editInSceneUnits(const RenderSettingRow& row, float& value) {
    const double side = longestSide(shownUnits);
    double low = 0.0;
    double high = side;
    if (row.kind == SettingKind::Position) {
        const ClipAxis axis = sectionAxis(row);
        if (axis == ClipAxis::Camera) {
            high = 3.0 * side;
        } else {
            const int index = static_cast<int>(axis);
            low = shownUnits.low[index] - 0.01 * side;
            high = shownUnits.high[index] + 0.01 * side;
        }
    }
    ImGui::SliderFloat(row.label, &value, float(low), float(high), row.format);
}

void editFloats(const RenderSettingRow& row, float* values) {
    switch (row.count) {
    case 1:
        ImGui::SliderFloat(row.label, values, row.low, row.high, row.format);
        break;
    case 2:
        ImGui::SliderFloat2(row.label, values, row.low, row.high, row.format);
        break;
    default:
        ImGui::SliderFloat3(row.label, values, row.low, row.high, row.format);
        break;
    }
}

// The widget of one setting, as its row in renderSettingTable describes it.
void editSetting(const RenderSettingRow& row) {
    void* field = settingField(renderSettings, row);
    switch (row.kind) {
    case SettingKind::ColorWheel:
        ImGui::ColorPicker3(row.label, static_cast<float*>(field), ImGuiColorEditFlags_PickerHueWheel);
        break;
    case SettingKind::Color3:
        ImGui::ColorEdit3(row.label, static_cast<float*>(field));
        break;
    case SettingKind::Color4:
        ImGui::ColorEdit4(row.label, static_cast<float*>(field));
        break;
    case SettingKind::Floats:
        editFloats(row, static_cast<float*>(field));
        break;
    case SettingKind::Integer: {
        int32_t& value = *static_cast<int32_t*>(field);
        ImGui::SliderInt(row.label, &value, int(row.low), int(row.high), row.format);
        // A value typed into the slider (Ctrl+click) bypasses its range.
        value = std::clamp(value, int32_t(row.low), int32_t(row.high));
        break;
    }
    case SettingKind::Switch:
        ImGui::Checkbox(row.label, static_cast<bool*>(field));
        break;
    case SettingKind::Mode:
        editMappingMode(row.label, *static_cast<MappingMode*>(field), row.colorOnly);
        break;
    case SettingKind::Map:
        editColorMap(row.label, *static_cast<ColorMap*>(field));
        break;
    case SettingKind::Plane:
        editClipAxis(row.label, *static_cast<ClipAxis*>(field));
        break;
    case SettingKind::Position:
    case SettingKind::Thickness:
        editInSceneUnits(row, *static_cast<float*>(field));
        break;
    }
}

// The widgets of the settings of section that are shown now, in the table's order.
void editSettingsOf(const char* section) {
    for (const RenderSettingRow& row : renderSettingTable) {
        if (std::strcmp(row.section, section) == 0 && settingShown(row, renderSettings)) {
            editSetting(row);
        }
    }
}

// Each recent file by its name, with its folder beside it, in the order of recentFiles; the chosen
// one is asked for with purpose (LoadFile or AddFile).
void drawRecentFileItems(UserAction purpose) {
    if (recentFiles.empty()) {
        ImGui::MenuItem("No recent files", nullptr, false, false);
        return;
    }
    // The load may reorder the list, so the chosen path is copied and loaded after the loop.
    std::string chosen;
    for (size_t index = 0; index < recentFiles.size(); ++index) {
        const std::filesystem::path path = recentFiles[index];
        ImGui::PushID(static_cast<int>(index));
        const std::string name = shownFileName(path.filename().native());
        const std::string folder = shownFileName(path.parent_path().native());
        if (ImGui::MenuItem(name.c_str(), folder.c_str())) {
            chosen = recentFiles[index];
        }
        ImGui::PopID();
    }
    if (!chosen.empty()) {
        ask(purpose, chosen);
    }
}

// The largest side a screenshot may be asked for: 4x a 4K screen.
constexpr int32_t largestScreenshotSide = 16384;

void askForScreenshotOfSize(int32_t width, int32_t height) {
    UserRequest request;
    request.action = UserAction::SaveScreenshotAs;
    request.width = std::clamp(width, 1, largestScreenshotSide);
    request.height = std::clamp(height, 1, largestScreenshotSide);
    requests.push_back(std::move(request));
}

// A multiple of the client size, or a size typed in (the client size until then).
void drawSaveAsMenu() {
    if (!ImGui::BeginMenu("Save Screenshot As")) {
        return;
    }
    for (const int32_t scale : {1, 2, 4}) {
        const std::string label = std::to_string(scale) + "x";
        const std::string size = std::to_string(clientWidth * scale) + " x " + std::to_string(clientHeight * scale);
        if (ImGui::MenuItem(label.c_str(), size.c_str(), false, clientWidth > 0 && clientHeight > 0)) {
            askForScreenshotOfSize(clientWidth * scale, clientHeight * scale);
        }
    }
    ImGui::Separator();
    static int typedSize[2] = {0, 0};
    if (typedSize[0] <= 0 || typedSize[1] <= 0) {
        typedSize[0] = std::max(clientWidth, 1);
        typedSize[1] = std::max(clientHeight, 1);
    }
    ImGui::InputInt2("Size", typedSize);
    if (ImGui::Button("Save")) {
        askForScreenshotOfSize(typedSize[0], typedSize[1]);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndMenu();
}

// The movie's length and rate; it is saved next to the data as screenshots are.
void drawTurntableMenu() {
    if (!ImGui::BeginMenu("Record Turntable")) {
        return;
    }
    static float seconds = 4.0f;
    static int framesPerSecond = 30;
    ImGui::InputFloat("Seconds", &seconds, 1.0f, 5.0f, "%.1f");
    ImGui::InputInt("Frames per second", &framesPerSecond);
    seconds = std::clamp(seconds, 0.1f, 600.0f);
    framesPerSecond = std::clamp(framesPerSecond, 1, 120);
    if (ImGui::Button("Record")) {
        UserRequest request;
        request.action = UserAction::RecordTurntable;
        request.seconds = seconds;
        request.framesPerSecond = framesPerSecond;
        requests.push_back(std::move(request));
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndMenu();
}

void drawFileMenu() {
    if (!ImGui::BeginMenu("File")) {
        return;
    }
    if (ImGui::MenuItem("Load Data-File", nullptr, false, true)) {
        browserPurpose = UserAction::LoadFile;
        fileBrowser.open();
    }
    if (ImGui::MenuItem("Add Data-File", nullptr, false, true)) {
        browserPurpose = UserAction::AddFile;
        fileBrowser.open();
    }
    if (ImGui::MenuItem("Save Screenshot", "F12")) {
        ask(UserAction::SaveScreenshot);
    }
    if (ImGui::MenuItem("Save Shown Polylines")) {
        openSaveShownDialog();
    }
    drawSaveAsMenu();
    drawTurntableMenu();
    ImGui::Separator();
    drawRecentFileItems(UserAction::LoadFile);
    if (!recentFiles.empty() && ImGui::BeginMenu("Add Recent File")) {
        drawRecentFileItems(UserAction::AddFile);
        ImGui::EndMenu();
    }
    ImGui::EndMenu();
}

void drawViewMenu(const Scene& scene) {
    if (!ImGui::BeginMenu("View")) {
        return;
    }
    float low[3], high[3];
    if (ImGui::MenuItem("Frame Dataset", "F", false, scene.visibleBounds(low, high))) {
        ask(UserAction::FrameScene);
    }
    if (ImGui::MenuItem("Reset View", "Home")) {
        ask(UserAction::ResetView);
    }
    if (ImGui::MenuItem("Reset Settings")) {
        ask(UserAction::ResetSettings);
    }
    ImGui::EndMenu();
}

void drawMenuBar(const Scene& scene) {
    if (!ImGui::BeginMenuBar()) {
        return;
    }
    drawFileMenu();
    drawViewMenu(scene);
    ImGui::EndMenuBar();
}

bool isFailure(MessageKind kind) { return kind == MessageKind::LoadFailure || kind == MessageKind::GraphicsMemory; }

// The messages at the top of the tool box, each until the user dismisses it; failures in red.
// Wrapped, so that a long path does not widen the tool box.
void drawMessages(const UserMessages& messages) {
    const std::vector<UserMessage>& list = messages.list();
    for (size_t index = 0; index < list.size(); ++index) {
        const UserMessage& message = list[index];
        const ImVec4 color =
            isFailure(message.kind) ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f) : ImGui::GetStyleColorVec4(ImGuiCol_Text);
        ImGui::PushStyleColor(ImGuiCol_Text, color);
        ImGui::TextWrapped("%s", validUtf8(message.text).c_str());
        ImGui::PopStyleColor();
        ImGui::PushID(static_cast<int>(index));
        if (ImGui::Button("Dismiss")) {
            UserRequest request;
            request.action = UserAction::DismissMessage;
            request.message = index;
            requests.push_back(request);
        }
        ImGui::PopID();
        ImGui::Separator();
    }
}

void drawLoadProgress(const std::optional<LoadFigures>& loading) {
    if (!loading) {
        return;
    }
    const LoadFigures& figures = *loading;
    constexpr double bytesPerMegabyte = 1024.0 * 1024.0;
    const double megabytesRead = double(figures.bytesRead) / bytesPerMegabyte;
    const double fileMegabytes = double(figures.fileSize) / bytesPerMegabyte;
    const double rate = figures.seconds > 0.0 ? megabytesRead / figures.seconds : 0.0;
    // Past reading the file is read whole.
    const bool read = figures.phase != LoadPhase::Reading;
    const float fraction =
        read ? 1.0f : figures.fileSize > 0 ? float(double(figures.bytesRead) / double(figures.fileSize)) : 0.0f;
    // After the file is read the bar stays full while the dataset is measured and uploaded, which
    // can take seconds: the phase says what is going on.
    char overlay[96];
    if (figures.phase == LoadPhase::Reading) {
        std::snprintf(overlay, sizeof overlay, "%.1f / %.1f MB, %.1f MB/s", megabytesRead, fileMegabytes, rate);
    } else {
        std::snprintf(overlay, sizeof overlay, "%s ...", loadPhaseLabel(figures.phase));
    }

    ImGui::Text("%s %s", loadPhaseLabel(figures.phase), shownFileName(figures.fileName).c_str());
    ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, 0.0f), overlay);
    if (figures.cancelling) {
        ImGui::TextUnformatted("Cancelling ...");
    } else if (ImGui::Button("Cancel")) {
        ask(UserAction::CancelLoad);
    }
    ImGui::Separator();
}

// 1234567 as "1,234,567".
std::string withThousandsSeparators(int64_t count) {
    std::string digits = std::to_string(count < 0 ? -count : count);
    for (size_t end = digits.size(); end > 3; end -= 3)
        digits.insert(end - 3, 1, ',');
    return count < 0 ? "-" + digits : digits;
}

// Whole percents, rounded down: 100 % only once everything is drawn.
void drawRefinementProgress(double fraction, int64_t polylines) {
    if (!(fraction < 1.0))
        return;
    const int percent = fraction > 0.0 ? int(fraction * 100.0) : 0;
    ImGui::Text("drawn %d %% of %s polylines", percent, withThousandsSeparators(polylines).c_str());
    ImGui::Separator();
}

void drawPictureProgress(const std::optional<PictureProgress>& picture) {
    if (!picture) {
        return;
    }
    const float fraction = picture->total > 0 ? float(double(picture->done) / double(picture->total)) : 0.0f;
    char overlay[64];
    std::snprintf(overlay, sizeof overlay, "%zu / %zu", picture->done, picture->total);
    ImGui::TextUnformatted(picture->what.c_str());
    ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, 0.0f), overlay);
    if (ImGui::Button("Cancel##picture")) {
        ask(UserAction::CancelPicture);
    }
    ImGui::Separator();
}

// A section of settings under a collapsing header.
void drawSettingsSection(const char* header, ImGuiTreeNodeFlags flags, const char* idScope) {
    if (beginSection(header, flags, idScope)) {
        editSettingsOf(header);
        endSection(idScope);
    }
}

void drawColorSection() {
    if (!beginSection("Vertex Color", ImGuiTreeNodeFlags_DefaultOpen, "VC")) {
        return;
    }
    editSettingsOf("Vertex Color");
    // The gradient is inverted by exchanging its colours; a table map by its "Invert colors" switch.
    if (usesColorMap(renderSettings.colorMode) && renderSettings.colorMap == ColorMap::Gradient &&
        ImGui::Button("Invert colors")) {
        std::swap_ranges(renderSettings.minColor, renderSettings.minColor + 3, renderSettings.maxColor);
    }
    if (usesColorMap(renderSettings.colorMode)) {
        ImGui::Checkbox("Show legend", &showColorLegend);
    }
    endSection("VC");
}

void drawLightingSection() {
    if (!beginSection("Lighting & Material", 0)) {
        return;
    }
    drawSettingsSection("Ambient Light", ImGuiTreeNodeFlags_DefaultOpen, "Ambient");
    drawSettingsSection("Directional Light", ImGuiTreeNodeFlags_DefaultOpen, "Directional");
    drawSettingsSection("Material Constants", ImGuiTreeNodeFlags_DefaultOpen, "Material");
    endSection();
}

// The clipping planes and the slab, each in a section of its own, placed in the scene's own units.
void drawClippingSection(const Scene& scene) {
    if (!beginSection("Clipping", 0)) {
        return;
    }
    shownUnits = sceneUnits(scene.frame());
    drawSettingsSection("Clip Plane 1", ImGuiTreeNodeFlags_DefaultOpen, "Clip1");
    drawSettingsSection("Clip Plane 2", 0, "Clip2");
    drawSettingsSection("Clip Plane 3", 0, "Clip3");
    drawSettingsSection("Slab", ImGuiTreeNodeFlags_DefaultOpen, "Slab");
    ImGui::TextDisabled("PageUp / PageDown move the slab");
    endSection();
}

void drawToolBoxWindow(const ToolBoxView& view) {
    ImGui::Begin("Line Renderer - Tool Box", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_MenuBar);
    // Width 0 lets the window fit its content; the extra pixels hide the border below the
    // client area.
    ImGui::SetWindowSize(ImVec2(0.0f, static_cast<float>(clientHeight) + 2.0f), ImGuiCond_Always);
    ImGui::SetWindowPos(ImVec2(-1.0f, -1.0f), ImGuiCond_Once);
    drawMenuBar(view.scene);
    drawMessages(view.messages);
    drawLoadProgress(view.loading);
    drawRefinementProgress(view.drawnFraction, view.drawnPolylines);
    drawPictureProgress(view.picture);
    drawSettingsSection("Background", ImGuiTreeNodeFlags_DefaultOpen, "BG");
    drawSettingsSection("Debug Properties", 0, nullptr);
    drawColorSection();
    drawSettingsSection("Vertex Transparency", ImGuiTreeNodeFlags_DefaultOpen, "VT");
    drawSettingsSection("Vertex Radius", ImGuiTreeNodeFlags_DefaultOpen, "VR");
    drawLightingSection();
    drawClippingSection(view.scene);
    lastToolBoxRightEdge = ImGui::GetWindowPos().x + ImGui::GetWindowWidth();
    ImGui::End();
}

void recordFrameRate(float frameRate) {
    frameRateHistory.push_back(frameRate);
    if (frameRateHistory.size() > frameRateHistoryLength) {
        frameRateHistory.erase(frameRateHistory.begin());
    }
}

// The figures of a file in its own units, which was fitted into the unit cube for drawing.
void drawOriginalFigures(const LineDataset& dataset) {
    const double* low = dataset.originalBoundsMin;
    const double* high = dataset.originalBoundsMax;
    ImGui::Text("Original-Bounds:  (%g, %g, %g) - (%g, %g, %g)", low[0], low[1], low[2], high[0], high[1], high[2]);
    ImGui::Text("Original-Data:    %g - %g", dataset.originalDataMin, dataset.originalDataMax);
}

void drawDatasetInformation(const LineDataset& dataset) {
    if (!beginSection("Dataset Information", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    ImGui::Text("File:             %s", shownFileName(dataset.fileName).c_str());
    ImGui::Text("Line-Count:       %d", dataset.lineCount);
    ImGui::Text("Polyline-Count:   %d", static_cast<int>(dataset.polylines.size()));
    ImGui::Text("Vertex-Count:     %d", dataset.vertexCount);
    ImGui::Separator();
    ImGui::Text("Dimensions:       %.1f x %.1f x %.1f", dataset.boundsMax[0] - dataset.boundsMin[0],
                dataset.boundsMax[1] - dataset.boundsMin[1], dataset.boundsMax[2] - dataset.boundsMin[2]);
    ImGui::Text("Data-Bounds:  %.5f - %.5f", dataset.dataMin, dataset.dataMax);
    if (dataset.fitted) {
        drawOriginalFigures(dataset);
    }
    ImGui::Separator();
    ImGui::Text("Loading-Time:     %.3f s", dataset.loadingTime);
    ImGui::Text("Preprocess-Time:  %.3f s", dataset.preprocessTime);
    endSection();
}

void drawSceneTotals(const Scene& scene) {
    const SceneTotals totals = visibleTotals(scene);
    ImGui::Text("Visible: %d of %d datasets, %lld polylines, %lld vertices", totals.datasets,
                static_cast<int>(scene.datasets().size()), static_cast<long long>(totals.polylines),
                static_cast<long long>(totals.vertices));
}

void drawStatisticsWindow(const Scene& scene) {
    if (!showStatistics) {
        return;
    }
    ImGui::Begin("Statistics", &showStatistics,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize);
    // The right edge lies one pixel beyond the client area, whatever the window's current width.
    ImGui::SetWindowPos(ImVec2(static_cast<float>(clientWidth) - ImGui::GetWindowWidth() + 1.0f, -1.0f),
                        ImGuiCond_Always);
    const float frameRate = ImGui::GetIO().Framerate;
    char frameRateText[64];
    std::snprintf(frameRateText, sizeof frameRateText, "%f", frameRate);
    recordFrameRate(frameRate);
    ImGui::PlotLines(frameRateText, frameRateHistory.data(), static_cast<int>(frameRateHistory.size()), 0,
                     nullptr, 0.0f, FLT_MAX, ImVec2(0.0f, 60.0f));
    const SceneDataset* selected = scene.find(scene.selected());
    if (selected != nullptr && selected->data.lineCount > 0) {
        drawDatasetInformation(selected->data);
    }
    if (!scene.empty()) {
        drawSceneTotals(scene);
    }
    ImGui::End();
}

void drawDatasetColor(const SceneDataset& dataset) {
    float color[3] = {dataset.staticColor[0], dataset.staticColor[1], dataset.staticColor[2]};
    if (ImGui::ColorEdit3("##color", color, ImGuiColorEditFlags_NoInputs)) {
        UserRequest request;
        request.action = UserAction::SetStaticColor;
        request.dataset = dataset.id;
        request.color = {color[0], color[1], color[2]};
        requests.push_back(request);
    }
    ImGui::SameLine();
    if (!dataset.useStaticColor) {
        ImGui::TextDisabled("mapped");
    } else if (ImGui::SmallButton("use the mapping")) {
        askAbout(UserAction::UseMapping, dataset.id);
    }
}

// The value array the data values come from, chosen among the file's arrays when it has several;
// a choice reads the file again with that array.
void drawValueChoice(const SceneDataset& dataset) {
    const std::vector<std::string>& names = dataset.data.valueNames;
    if (names.size() < 2) {
        if (!dataset.data.valueName.empty()) {
            ImGui::Text("Value: %s", validUtf8(dataset.data.valueName).c_str());
        }
        return;
    }
    if (!ImGui::BeginCombo("Value", validUtf8(dataset.data.valueName).c_str())) {
        return;
    }
    for (size_t index = 0; index < names.size(); ++index) {
        ImGui::PushID(static_cast<int>(index));
        const bool current = names[index] == dataset.data.valueName;
        if (ImGui::Selectable(validUtf8(names[index]).c_str(), current) && !current) {
            UserRequest request;
            request.action = UserAction::ChooseValue;
            request.dataset = dataset.id;
            request.valueName = names[index];
            requests.push_back(request);
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// The groups of a file that has them (TRX), each offered as a dataset of its own.
void drawGroupChoice(const SceneDataset& dataset) {
    const std::vector<PolylineGroup>& groups = dataset.data.groups;
    if (groups.empty() || !ImGui::BeginCombo("Show group", "")) {
        return;
    }
    for (size_t index = 0; index < groups.size(); ++index) {
        ImGui::PushID(static_cast<int>(index));
        const std::string item =
            validUtf8(groups[index].name) + " (" + std::to_string(groups[index].polylines.size()) + " polylines)";
        if (ImGui::Selectable(item.c_str())) {
            UserRequest request;
            request.action = UserAction::ShowGroup;
            request.dataset = dataset.id;
            request.group = index;
            requests.push_back(request);
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// One row: visibility, name (selects it for the statistics), counts, value array, groups, colour,
// remove.
void drawDatasetRow(const SceneDataset& dataset, bool selected) {
    ImGui::PushID(static_cast<int>(dataset.id));
    bool visible = dataset.visible;
    if (ImGui::Checkbox("##visible", &visible)) {
        UserRequest request;
        request.action = UserAction::SetVisible;
        request.dataset = dataset.id;
        request.visible = visible;
        requests.push_back(request);
    }
    ImGui::SameLine();
    if (ImGui::Selectable(shownFileName(dataset.data.fileName).c_str(), selected)) {
        askAbout(UserAction::SelectDataset, dataset.id);
    }
    ImGui::Text("%d vertices, %d polylines", dataset.data.vertexCount, static_cast<int>(dataset.data.polylines.size()));
    drawValueChoice(dataset);
    drawGroupChoice(dataset);
    drawDatasetColor(dataset);
    ImGui::SameLine();
    if (ImGui::SmallButton("Remove")) {
        askAbout(UserAction::RemoveDataset, dataset.id);
    }
    ImGui::Separator();
    ImGui::PopID();
}

// A window that fits its size to its content grows to the right and downwards; one the user may
// move is moved back just far enough that it ends at the client area's right and bottom edges (its
// border one pixel beyond them), so that a longer name or another row never pushes it off screen.
void keepWindowInClientArea() {
    const ImVec2 position = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const float right = static_cast<float>(clientWidth) + 1.0f;
    const float bottom = static_cast<float>(clientHeight) + 1.0f;
    const ImVec2 kept(std::max(-1.0f, std::min(position.x, right - size.x)),
                      std::max(-1.0f, std::min(position.y, bottom - size.y)));
    if (kept.x != position.x || kept.y != position.y) {
        ImGui::SetWindowPos(kept);
    }
}

// On the right, below the statistics window; shown while the scene holds a dataset.
void drawDatasetsWindow(const Scene& scene) {
    if (scene.empty()) {
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(clientWidth) - 1.0f, static_cast<float>(clientHeight) * 0.5f),
                            ImGuiCond_FirstUseEver, ImVec2(1.0f, 0.5f));
    ImGui::Begin("Datasets", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    keepWindowInClientArea();
    for (const auto& dataset : scene.datasets()) {
        drawDatasetRow(*dataset, dataset->id == scene.selected());
    }
    ImGui::End();
}

// The selection is cleared before the request, so a failing file is not asked for again next
// frame.
void requestConfirmedFile() {
    const std::string path = fileBrowser.getSelected().string();
    fileBrowser.clearSelected();
    ask(browserPurpose, path);
}

}  // namespace

float toolBoxRightEdge() { return lastToolBoxRightEdge; }

namespace {

void drawFilters(const ToolBoxView& view) {
    if (view.filters == nullptr)
        return;
    for (UserRequest& request : drawPolylineFilterWindow(view.scene, *view.filters))
        requests.push_back(std::move(request));
}

}  // namespace

std::vector<UserRequest> drawToolBox(const ToolBoxView& view) {
    requests.clear();
    drawToolBoxWindow(view);
    drawStatisticsWindow(view.scene);
    drawDatasetsWindow(view.scene);
    drawColorLegend(view.scene);
    drawOpenFileHint(view.scene, view.loading.has_value(), lastToolBoxRightEdge);
    drawFilters(view);
    fileBrowser.display();
    if (fileBrowser.hasSelected()) {
        requestConfirmedFile();
    }
    std::vector<UserRequest> asked;
    asked.swap(requests);
    return asked;
}
