#pragma once
// Dear ImGui without a renderer, for tests that build frames and read back what they laid out.

#include <imgui.h>

// Creates the context for a display of the given size at 60 frames per second, keeps no
// imgui.ini, and builds the font atlas, which a frame needs even when nothing is rendered.
inline void createHeadlessUiContext(ImVec2 displaySize) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = displaySize;
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}
