#pragma once
// Display names (ui/DisplayName.h) measured with Dear ImGui's current font.

#include <imgui.h>

#include <string>
#include <string_view>

#include "ui/DisplayName.h"

inline float uiTextWidth(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

// A file name or path as shown in maxWidth pixels of the current font.
inline std::string uiDisplayName(std::string_view bytes, float maxWidth) {
    return displayName(bytes, maxWidth, uiTextWidth);
}
