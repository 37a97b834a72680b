#include "ui/OpenFileHint.h"

#include <imgui.h>

#include <algorithm>

const char* const openFileHint =
    "Open a line file: File > Load Data-File, drop it on the window, or start filumen FILE";

namespace {

constexpr float panelPadding = 8.0f;

}  // namespace

// The panel's dark ground keeps the white text readable on any background colour, as the colour
// legend's does.
void drawOpenFileHint(const Scene& scene, bool loading, float freeLeft) {
    if (!scene.empty() || loading) {
        return;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const ImVec2 textSize = ImGui::CalcTextSize(openFileHint);
    // A view narrower than the line shows its start, right of the tool box.
    const float left = std::max(freeLeft + panelPadding, 0.5f * (freeLeft + display.x - textSize.x));
    const ImVec2 textAt(left, 0.5f * (display.y - textSize.y));
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    drawList->AddRectFilled(ImVec2(textAt.x - panelPadding, textAt.y - panelPadding),
                            ImVec2(textAt.x + textSize.x + panelPadding, textAt.y + textSize.y + panelPadding),
                            IM_COL32(0, 0, 0, 160), 4.0f);
    drawList->AddText(textAt, IM_COL32(255, 255, 255, 255), openFileHint);
}
