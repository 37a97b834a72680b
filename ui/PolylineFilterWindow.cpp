/*
 * Draws the filter window, the sphere outlines and the save dialog, and turns what the user does
 * in a frame into a list of requests. Edits go to a copy of the criteria passed in, and one
 * request carries the whole copy when a widget reports a change. The dialog keeps its state
 * between frames in file-level variables: asking for it sets a flag, which the next draw consumes.
 * The dialog is drawn even for an empty scene, the rest only when there is data. Spheres are kept
 * in scene units and converted to view units for their outlines.
 */
#include "ui/PolylineFilterWindow.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "camera/FlyCamera.h"
#include "platform/ClientArea.h"

namespace {

// An infinite end means no limit on that side; the isfinite tests below rely on this.
constexpr double unbounded = std::numeric_limits<double>::infinity();
const char* const saveDialogTitle = "Save Shown Polylines";

bool saveDialogAsked = false;
// InputText edits this buffer in place. It holds 1023 bytes and a terminator, and a longer
// proposed path is cut to fit.
char savePath[1024] = "";
std::string replaceAsked;  // the path the user is asked to replace; empty while not asking

// A range row: a check box that bounds it, then the two ends over the actual range.
bool editRange(const char* label, double& low, double& high, double actualLow, double actualHigh) {
    // One finite end is enough to count as bounded: with low 10 and high infinite the box is
    // ticked and the max slider stands at actualHigh.
    bool bounded = std::isfinite(low) || std::isfinite(high);
    bool changed = false;
    ImGui::PushID(label);
    if (ImGui::Checkbox(label, &bounded)) {
        low = bounded ? actualLow : -unbounded;
        high = bounded ? actualHigh : unbounded;
        changed = true;
    }
    if (bounded) {
        double shownLow = std::isfinite(low) ? low : actualLow;
        double shownHigh = std::isfinite(high) ? high : actualHigh;
        // The |= calls each slider whatever changed already holds; a short-circuiting || would
        // leave the second one undrawn.
        changed |= ImGui::SliderScalar("min", ImGuiDataType_Double, &shownLow, &actualLow, &actualHigh, "%.4g");
        changed |= ImGui::SliderScalar("max", ImGuiDataType_Double, &shownHigh, &actualLow, &actualHigh, "%.4g");
        // An end that was infinite becomes finite here even if no slider moved, but that stays in
        // the caller's copy until some widget reports a change.
        low = shownLow;
        high = shownHigh;
    }
    ImGui::PopID();
    return changed;
}

// The point on the view's axis nearest the centre of what is shown, in the scene's units.
void lookedAtPoint(const Scene& scene, double point[3]) {
    // The unit box serves when visibleBounds leaves the arrays unwritten.
    float low[3] = {0.0f, 0.0f, 0.0f}, high[3] = {1.0f, 1.0f, 1.0f};
    scene.visibleBounds(low, high);
    const Float4& eye = flyCamera.position;
    const Float4& forward = flyCamera.forward;
    const float toCentre[3] = {0.5f * (low[0] + high[0]) - eye.x, 0.5f * (low[1] + high[1]) - eye.y,
                               0.5f * (low[2] + high[2]) - eye.z};
    // The vector to the centre projected on the forward direction, held at minFrameDistance or
    // more so that the point stays in front of the camera even when the centre is behind it. With
    // the eye at the origin looking along z and the centre at (3, 0, 10), the distance is 10 and
    // the point (0, 0, 10).
    const float distance =
        std::fmax(FlyCamera::minFrameDistance, toCentre[0] * forward.x + toCentre[1] * forward.y + toCentre[2] * forward.z);
    const float view[3] = {eye.x + forward.x * distance, eye.y + forward.y * distance, eye.z + forward.z * distance};
    viewToSceneUnits(scene.frame(), view, point);
}

// The longest side of the visible bounds in scene units, or the length of one view unit when there
// are no bounds. Sides of 2, 5 and 3 at 10 scene units per view unit give 50.
double sceneSize(const Scene& scene) {
    float low[3], high[3];
    if (!scene.visibleBounds(low, high))
        return sceneUnitsPerViewUnit(scene.frame());
    const float longest = std::fmax(high[0] - low[0], std::fmax(high[1] - low[1], high[2] - low[2]));
    return double(longest) * sceneUnitsPerViewUnit(scene.frame());
}

bool editSphere(SelectionSphere& sphere, double largestRadius, bool& removed) {
    bool changed = ImGui::InputScalarN("centre", ImGuiDataType_Double, sphere.center, 3, nullptr, nullptr, "%.9g");
    const double zero = 0.0;
    changed |= ImGui::SliderScalar("radius", ImGuiDataType_Double, &sphere.radius, &zero, &largestRadius, "%.4g");
    removed = ImGui::Button("Remove");
    return changed || removed;
}

bool editSpheres(const char* kind, std::vector<SelectionSphere>& spheres, const Scene& scene) {
    bool changed = false;
    // The floor keeps the radius slider's range from collapsing when the bounds are a single
    // point.
    const double largestRadius = std::fmax(sceneSize(scene), 1e-6);
    for (size_t index = 0; index < spheres.size(); ++index) {
        // Both lists use the same widget labels, so kind and index together keep the identifiers
        // apart.
        ImGui::PushID(kind);
        ImGui::PushID(int(index));
        ImGui::Text("%s sphere %zu", kind, index + 1);
        bool removed = false;
        changed |= editSphere(spheres[index], largestRadius, removed);
        ImGui::PopID();
        ImGui::PopID();
        if (removed) {
            // Erasing shifts the later spheres, so the loop stops here, after both PopID calls
            // have balanced the stack. The remaining spheres are drawn again next frame.
            spheres.erase(spheres.begin() + std::ptrdiff_t(index));
            break;
        }
    }
    return changed;
}

bool addSphereButtons(PolylineCriteria& criteria, const Scene& scene) {
    SelectionSphere sphere;
    lookedAtPoint(scene, sphere.center);
    // A tenth of the scene's size: 5 for a scene 50 units long.
    sphere.radius = 0.1 * sceneSize(scene);
    if (ImGui::Button("Add include sphere")) {
        criteria.include.push_back(sphere);
        return true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Add exclude sphere")) {
        criteria.exclude.push_back(sphere);
        return true;
    }
    return false;
}

void drawShownCounts(const Scene& scene) {
    const SceneShownTotals totals = visibleShownTotals(scene);
    ImGui::Text("Shown %lld of %lld polylines", static_cast<long long>(totals.shown.polylines),
                static_cast<long long>(totals.polylines));
    if (scene.datasets().size() < 2)
        return;
    for (const auto& dataset : scene.datasets()) {
        ImGui::BulletText("%s: %lld of %zu%s", dataset->data.fileName.c_str(),
                          static_cast<long long>(dataset->shownCounts.polylines), dataset->data.polylines.size(),
                          dataset->visible ? "" : " (hidden)");
    }
}

// Projects a sphere of the view into the client area: false when it lies behind the camera.
bool projectSphere(const float centre[3], float radius, ImVec2& screenCentre, float& screenRadius) {
    const Float4* view = flyCamera.viewTransposed;
    const Float4* projection = flyCamera.projectionTransposed;
    // The matrices are stored transposed, so each Float4 is a row, and its product with (centre,
    // 1) gives one coordinate.
    auto row = [&](const Float4& r) { return r.x * centre[0] + r.y * centre[1] + r.z * centre[2] + r.w; };
    const float viewPoint[3] = {row(view[0]), row(view[1]), row(view[2])};
    // Tested on the centre alone, before the divisions by depth below.
    if (viewPoint[2] <= FlyCamera::nearPlane)
        return false;
    const float ndcX = projection[0].x * viewPoint[0] / viewPoint[2];
    const float ndcY = projection[1].y * viewPoint[1] / viewPoint[2];
    // From -1..1 to pixels, with y turned over because screen y grows downwards: in an 800 by 600
    // area (0, 0) lands at (400, 300).
    screenCentre = ImVec2((ndcX + 1.0f) * 0.5f * float(clientWidth), (1.0f - ndcY) * 0.5f * float(clientHeight));
    // Scaled by the centre's depth: radius 2, projection factor 1.5, depth 10 and height 600 give
    // 90 pixels.
    screenRadius = radius * projection[1].y / viewPoint[2] * 0.5f * float(clientHeight);
    return true;
}

void drawOutlines(const Scene& scene, const std::vector<SelectionSphere>& spheres, ImU32 color) {
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    const double unitsPerView = sceneUnitsPerViewUnit(scene.frame());
    for (const SelectionSphere& sphere : spheres) {
        float centre[3];
        sceneUnitsToView(scene.frame(), sphere.center, centre);
        ImVec2 screenCentre;
        float screenRadius = 0.0f;
        if (projectSphere(centre, float(sphere.radius / unitsPerView), screenCentre, screenRadius))
            drawList->AddCircle(screenCentre, screenRadius, color, 64, 2.0f);
    }
}

// The default name: beside the selected dataset's file.
void proposeSavePath(const Scene& scene) {
    const SceneDataset* dataset = scene.find(scene.selected());
    std::filesystem::path path = dataset != nullptr ? std::filesystem::path(dataset->path) : "shown.tck";
    // data/brain.trk proposes data/brain-shown.tck.
    if (dataset != nullptr)
        path.replace_filename(path.stem().string() + "-shown.tck");
    std::snprintf(savePath, sizeof savePath, "%s", path.string().c_str());
}

// A .tsf of the same stem counts too, so for a/b.tck an existing a/b.tsf is enough to ask. The
// error_code overloads return false on a failure instead of throwing.
bool outputExists(const std::string& path) {
    std::error_code error;
    std::filesystem::path values = path;
    values.replace_extension(".tsf");
    const bool tck = values != std::filesystem::path(path);
    return std::filesystem::exists(path, error) || (tck && std::filesystem::exists(values, error));
}

void askToSave(std::vector<UserRequest>& requests, bool replace) {
    UserRequest request;
    request.action = UserAction::SaveShownPolylines;
    request.path = savePath;
    request.replaceExisting = replace;
    requests.push_back(request);
}

void drawSaveDialog(const Scene& scene, std::vector<UserRequest>& requests) {
    // OpenPopup has to run at the same identifier level as BeginPopupModal, hence the flag;
    // clearing it keeps the popup from being reopened each frame.
    if (saveDialogAsked) {
        proposeSavePath(scene);
        replaceAsked.clear();
        ImGui::OpenPopup(saveDialogTitle);
        saveDialogAsked = false;
    }
    if (!ImGui::BeginPopupModal(saveDialogTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("The shown polylines of the visible datasets, in their own units:\n"
                           ".tck (values in the .tsf beside it), .trk, .trx, .vtk, .vtp or .obj");
    ImGui::SetNextItemWidth(480.0f);
    // Consent to replace holds for one path, so editing the path withdraws the question.
    if (ImGui::InputText("File", savePath, sizeof savePath))
        replaceAsked.clear();
    if (!replaceAsked.empty()) {
        ImGui::Text("%s exists. Replace it?", replaceAsked.c_str());
        if (ImGui::Button("Replace")) {
            askToSave(requests, true);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
    } else if (ImGui::Button("Save")) {
        // Nothing is requested yet for an existing file; the next frame shows the Replace button
        // in place of Save.
        if (outputExists(savePath)) {
            replaceAsked = savePath;
        } else {
            askToSave(requests, false);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
    } else {
        ImGui::SameLine();
    }
    if (ImGui::Button("Cancel"))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace

void openSaveShownDialog() { saveDialogAsked = true; }

std::vector<UserRequest> drawPolylineFilterWindow(const Scene& scene, const PolylineFilterView& view) {
    std::vector<UserRequest> requests;
    drawSaveDialog(scene, requests);
    if (scene.empty())
        return requests;
    // Drawn from the criteria passed in, so an edit made below shows in the outlines only once the
    // caller hands it back.
    drawOutlines(scene, view.criteria.include, IM_COL32(80, 220, 80, 255));
    drawOutlines(scene, view.criteria.exclude, IM_COL32(230, 70, 70, 255));
    // The pivot (1, 1) puts the window's lower right corner at this point, until a saved or
    // dragged position takes over.
    ImGui::SetNextWindowPos(ImVec2(float(clientWidth) - 1.0f, float(clientHeight) - 1.0f), ImGuiCond_FirstUseEver,
                            ImVec2(1.0f, 1.0f));
    ImGui::Begin("Filters", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    drawShownCounts(scene);
    PolylineCriteria edited = view.criteria;
    bool changed = false;
    if (view.ranges) {
        changed |= editRange("Length", edited.minLength, edited.maxLength, view.ranges->minLength, view.ranges->maxLength);
        changed |= editRange("Mean value", edited.minValue, edited.maxValue, view.ranges->minValue, view.ranges->maxValue);
        // While the mean value is unbounded the box is hidden, and the flag keeps its setting.
        if (std::isfinite(edited.minValue) || std::isfinite(edited.maxValue))
            changed |= ImGui::Checkbox("every vertex within range", &edited.everyVertexInValueRange);
    } else {
        ImGui::TextUnformatted("Measuring the polylines...");
    }
    changed |= editSpheres("Include", edited.include, scene);
    changed |= editSpheres("Exclude", edited.exclude, scene);
    changed |= addSphereButtons(edited, scene);
    ImGui::End();
    if (changed) {
        UserRequest request;
        request.action = UserAction::SetPolylineFilter;
        request.criteria = edited;
        requests.push_back(request);
    }
    return requests;
}
