#pragma once
// Dear ImGui without a renderer, for tests that build frames and read back what they laid out.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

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

// The text a draw list holds, read back from its glyphs: one line per row of glyphs, top to
// bottom, with the spaces restored from the gaps (the default font is monospaced).
inline std::string drawnText(const ImDrawList* drawList) {
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    std::map<std::pair<float, float>, const ImFontGlyph*> glyphByCorner;
    for (const ImFontGlyph& glyph : font->Glyphs) {
        glyphByCorner[{glyph.U0, glyph.V0}] = &glyph;
    }
    // Keyed by row, then column; a glyph is a quad whose first and third corners carry the
    // glyph's texture corners.
    std::map<float, std::map<float, const ImFontGlyph*>> rows;
    const ImVector<ImDrawVert>& vertices = drawList->VtxBuffer;
    for (int i = 0; i + 3 < vertices.Size; ++i) {
        const auto found = glyphByCorner.find({vertices[i].uv.x, vertices[i].uv.y});
        if (found == glyphByCorner.end()) {
            continue;
        }
        const ImFontGlyph* glyph = found->second;
        if (vertices[i + 2].uv.x == glyph->U1 && vertices[i + 2].uv.y == glyph->V1) {
            rows[vertices[i].pos.y - glyph->Y0][vertices[i].pos.x - glyph->X0] = glyph;
            i += 3;
        }
    }
    const float advance = font->FindGlyph(' ')->AdvanceX;
    std::string text;
    for (const auto& [y, row] : rows) {
        float end = row.begin()->first;
        for (const auto& [x, glyph] : row) {
            text.append(size_t(std::max(0.0f, std::round((x - end) / advance))), ' ');
            text += char(glyph->Codepoint);
            end = x + glyph->AdvanceX;
        }
        text += '\n';
    }
    return text;
}

// The text a window drew in the last frame (as above); empty when the window was not drawn.
inline std::string drawnText(const ImGuiWindow* window) {
    if (window == nullptr || !window->Active) {
        return "";
    }
    return drawnText(window->DrawList);
}
