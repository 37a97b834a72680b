#pragma once
// Names of newer Dear ImGui releases that the UI code uses, mapped onto older releases, so the
// same code builds against 1.86 (Debian bookworm) and against 1.90 and later.

#include <imgui.h>
#if IMGUI_VERSION_NUM < 18700
#include <imgui_internal.h>
#endif

// A bordered child region. Before 1.90 the border was a bool argument of BeginChild; 1.90 made it
// a flag, which 1.91.1 renamed.
#if IMGUI_VERSION_NUM < 19000
constexpr bool ImGuiChildFlags_Borders = true;
#elif IMGUI_VERSION_NUM < 19110
constexpr ImGuiChildFlags ImGuiChildFlags_Borders = ImGuiChildFlags_Border;
#endif

// A selectable that leaves its popup open when clicked (renamed in 1.91.0).
#if IMGUI_VERSION_NUM < 19100
constexpr ImGuiSelectableFlags ImGuiSelectableFlags_NoAutoClosePopups =
    ImGuiSelectableFlags_DontClosePopups;
#endif

// The gamepad's bottom face button (A, Cross) went down in this frame or repeats. Before 1.87
// gamepads reach Dear ImGui only as navigation inputs, where this button is "activate" (which
// keyboard navigation also maps Space to).
inline bool isGamepadFaceDownPressed() {
#if IMGUI_VERSION_NUM < 18700
    return ImGui::IsNavInputTest(ImGuiNavInput_Activate, ImGuiInputReadMode_Repeat);
#else
    return ImGui::IsKeyPressed(ImGuiKey_GamepadFaceDown);
#endif
}
