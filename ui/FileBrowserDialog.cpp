// The display pass of the file browser: the modal dialog, drawn with Dear ImGui.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "ui/FileBrowser.h"
#include "ui/ImGuiCompat.h"

namespace fs = std::filesystem;

namespace {

bool liesIn(const fs::path& directory, const fs::path& place) {
    return std::mismatch(place.begin(), place.end(), directory.begin(), directory.end()).first ==
           place.end();
}

// The innermost place the directory lies in; the root at least.
const Place* containingPlace(const std::vector<Place>& places, const fs::path& directory) {
    const Place* innermost = nullptr;
    for (const Place& place : places) {
        const bool deeper =
            innermost == nullptr ||
            std::distance(place.directory.begin(), place.directory.end()) >
                std::distance(innermost->directory.begin(), innermost->directory.end());
        if (liesIn(directory, place.directory) && deeper) {
            innermost = &place;
        }
    }
    return innermost;
}

// Such names are system items on some file systems; they are listed but not shown.
bool startsWithDollar(const fs::path& name) {
    return !name.empty() && name.native()[0] == '$';
}

}  // namespace

void FileBrowser::display() {
    ImGui::PushID(this);
    if (openRequested) {
        ImGui::OpenPopup(popupId.c_str());
    }
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)),
                             ImGuiCond_FirstUseEver);
    if (ImGui::BeginPopupModal(popupId.c_str(), nullptr, 0)) {
        drawDialog();
        ImGui::EndPopup();
    }
    openRequested = false;
    ImGui::PopID();
}

void FileBrowser::drawDialog() {
    drawDirectoryBar();
    ImGui::SameLine();
    if (ImGui::SmallButton("*")) {
        refresh();
    }
    // The listing being drawn must not change under the list, so the change waits until here.
    if (const std::optional<fs::path> pendingDirectory = drawList()) {
        setDirectory(*pendingDirectory);
    }
    drawBottomLine();
}

void FileBrowser::drawDirectoryBar() {
    drawPlaceSelector();
    ImGui::SameLine();
    drawPathButtons();
}

void FileBrowser::drawPlaceSelector() {
    const Place* current = containingPlace(places, currentDirectory);
    const fs::path currentPlace = current != nullptr ? current->directory : fs::path();
    ImGui::PushItemWidth(4.0f * ImGui::GetFontSize());
    if (ImGui::BeginCombo("##select_place", current != nullptr ? current->label.c_str() : "")) {
        // Volumes come and go while the program runs; look again each time the list opens.
        if (ImGui::IsWindowAppearing()) {
            refreshPlaces();
        }
        for (const Place& place : places) {
            const bool isCurrent = place.directory == currentPlace;
            if (ImGui::Selectable(place.directory.c_str(), isCurrent) && !isCurrent) {
                setDirectory(place.directory);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::PopItemWidth();
}

void FileBrowser::drawPathButtons() {
    int clickedSegment = -1;
    int k = 0;
    for (const fs::path& element : currentDirectory) {
        ImGui::PushID(k);
        if (k > 0) {
            ImGui::SameLine();
        }
        if (ImGui::SmallButton(element.c_str())) {
            clickedSegment = k;
        }
        ImGui::PopID();
        ++k;
    }
    if (clickedSegment < 0) {
        return;
    }
    fs::path target;
    k = 0;
    for (auto element = currentDirectory.begin(); k <= clickedSegment; ++element, ++k) {
        target /= *element;
    }
    setDirectory(target);
}

std::optional<fs::path> FileBrowser::drawList() {
    std::optional<fs::path> pendingDirectory;
    const float reserve = ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("ch", ImVec2(0.0f, -reserve), ImGuiChildFlags_Borders, 0);
    for (const BrowserEntry& entry : entries) {
        const bool shown = (entry.isDirectory || matchesTypeFilter(entry.extension)) &&
                           !startsWithDollar(entry.name);
        if (!shown) {
            continue;
        }
        const bool isSelected = selection.count(entry.name) > 0;
        if (ImGui::Selectable(entry.label.c_str(), isSelected,
                              ImGuiSelectableFlags_NoAutoClosePopups) &&
            !entry.isDirectory) {
            selection = {entry.name};
        }
        const bool doubleClicked = ImGui::IsItemClicked(ImGuiMouseButton_Left) &&
                                   ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        const bool gamepadActivated =
            !doubleClicked && isGamepadFaceDownPressed() && ImGui::IsItemHovered();
        if (!doubleClicked && !gamepadActivated) {
            continue;
        }
        if (entry.isDirectory) {
            pendingDirectory =
                entry.name == ".." ? currentDirectory.parent_path() : currentDirectory / entry.name;
            if (gamepadActivated) {
                ImGui::SetKeyboardFocusHere(-1);
            }
        } else {
            selection = {entry.name};
            confirmed = true;
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::EndChild();
    return pendingDirectory;
}

void FileBrowser::drawBottomLine() {
    if (ImGui::Button(" ok ") && !selection.empty()) {
        confirmed = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("cancel")) {
        ImGui::CloseCurrentPopup();
    }
    if (!statusText.empty()) {
        ImGui::SameLine();
        ImGui::Text("%s", statusText.c_str());
    }
    if (!typeFilters.empty()) {
        ImGui::SameLine();
        drawTypeFilterSelector();
    }
}

void FileBrowser::drawTypeFilterSelector() {
    const bool indexValid = typeFilterIndex < typeFilters.size();
    ImGui::PushItemWidth(8.0f * ImGui::GetFontSize());
    if (ImGui::BeginCombo("##type_filters",
                          indexValid ? typeFilters[typeFilterIndex].c_str() : "")) {
        for (uint32_t j = 0; j < typeFilters.size(); ++j) {
            if (ImGui::Selectable(typeFilters[j].c_str(), j == typeFilterIndex)) {
                typeFilterIndex = j;
            }
        }
        ImGui::EndCombo();
    }
    ImGui::PopItemWidth();
}
