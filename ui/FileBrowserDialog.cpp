// The display pass of the file browser: the modal dialog, drawn with Dear ImGui.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ui/DisplayName.h"
#include "ui/FileBrowser.h"
#include "ui/ImGuiCompat.h"
#include "ui/ImGuiText.h"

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

// A label that shows `shown` and takes its identifier from the name as it is: what is shown of
// two names can be the same (elided, or differing only in bytes that are not UTF-8).
std::string labelWithId(const std::string& shown, const fs::path& name) {
    return shown + "###" + name.native();
}

// Height of the status line, wrapped at the width of the window's content.
float statusLineHeight(const std::string& line) {
    if (line.empty()) {
        return 0.0f;
    }
    return ImGui::CalcTextSize(line.c_str(), nullptr, false, ImGui::GetContentRegionAvail().x).y +
           ImGui::GetStyle().ItemSpacing.y;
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
    const float dialogWidth = ImGui::GetWindowWidth();
    ImGui::PushItemWidth(4.0f * ImGui::GetFontSize());
    if (ImGui::BeginCombo("##select_place", current != nullptr ? current->label.c_str() : "")) {
        // Volumes come and go while the program runs; look again each time the list opens.
        if (ImGui::IsWindowAppearing()) {
            refreshPlaces();
        }
        for (const Place& place : places) {
            const bool isCurrent = place.directory == currentPlace;
            const std::string shown = uiDisplayName(place.directory.native(), dialogWidth);
            if (ImGui::Selectable(labelWithId(shown, place.directory).c_str(), isCurrent) &&
                !isCurrent) {
                setDirectory(place.directory);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::PopItemWidth();
}

void FileBrowser::drawPathButtons() {
    // The buttons share the rest of the line with the refresh button; names too long for their
    // share are elided.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float buttonMargin = 2.0f * style.FramePadding.x + style.ItemSpacing.x;
    std::vector<float> textWidths;
    for (const fs::path& element : currentDirectory) {
        textWidths.push_back(uiTextWidth(validUtf8(element.native())));
    }
    const float textSpace = ImGui::GetContentRegionAvail().x - uiTextWidth("*") - buttonMargin -
                            static_cast<float>(textWidths.size()) * buttonMargin;
    const float maxTextWidth = sharedWidthLimit(textWidths, textSpace);

    int clickedSegment = -1;
    int k = 0;
    for (const fs::path& element : currentDirectory) {
        ImGui::PushID(k);
        if (k > 0) {
            ImGui::SameLine();
        }
        const std::string shown = uiDisplayName(element.native(), maxTextWidth);
        if (ImGui::SmallButton(labelWithId(shown, element).c_str())) {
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
    // Room below the list for the buttons and the status line.
    const float reserve = ImGui::GetFrameHeightWithSpacing() + statusLineHeight(statusLine());
    ImGui::BeginChild("ch", ImVec2(0.0f, -reserve), ImGuiChildFlags_Borders, 0);
    std::vector<const BrowserEntry*> shownEntries;
    for (const BrowserEntry& entry : entries) {
        if ((entry.isDirectory || matchesTypeFilter(entry.extension)) &&
            !startsWithDollar(entry.name)) {
            shownEntries.push_back(&entry);
        }
    }
    const float labelWidth = ImGui::GetContentRegionAvail().x;
    // Only the rows in view are laid out: a folder can hold tens of thousands of items.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shownEntries.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            if (std::optional<fs::path> activated = drawEntry(*shownEntries[row], labelWidth)) {
                pendingDirectory = std::move(activated);
            }
        }
    }
    ImGui::EndChild();
    return pendingDirectory;
}

std::optional<fs::path> FileBrowser::drawEntry(const BrowserEntry& entry, float labelWidth) {
    const bool isSelected = selection.count(entry.name) > 0;
    const std::string label = uiDisplayName(entry.label, labelWidth);
    if (ImGui::Selectable(labelWithId(label, entry.name).c_str(), isSelected,
                          ImGuiSelectableFlags_NoAutoClosePopups) &&
        !entry.isDirectory) {
        selection = {entry.name};
    }
    const bool doubleClicked = ImGui::IsItemClicked(ImGuiMouseButton_Left) &&
                               ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    const bool gamepadActivated =
        !doubleClicked && isGamepadFaceDownPressed() && ImGui::IsItemHovered();
    if (!doubleClicked && !gamepadActivated) {
        return std::nullopt;
    }
    if (!entry.isDirectory) {
        selection = {entry.name};
        confirmed = true;
        ImGui::CloseCurrentPopup();
        return std::nullopt;
    }
    if (gamepadActivated) {
        ImGui::SetKeyboardFocusHere(-1);
    }
    return entry.name == ".." ? currentDirectory.parent_path() : currentDirectory / entry.name;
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
    if (!typeFilters.empty()) {
        ImGui::SameLine();
        drawTypeFilterSelector();
    }
    // On lines of its own below the buttons, wrapped, so that no part of it is cut off at the
    // dialog's edge.
    const std::string line = statusLine();
    if (!line.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(line.c_str());
        ImGui::PopTextWrapPos();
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
