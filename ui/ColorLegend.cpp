#include "ui/ColorLegend.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "render/ColorMaps.h"

bool showColorLegend = true;

namespace {

constexpr float cornerGap = 12.0f;   // from the view's edges
constexpr float panelPadding = 8.0f;
constexpr float barWidth = 16.0f;
constexpr float barHeight = 160.0f;
constexpr float labelGap = 6.0f;     // between the bar and its bound labels

// The colours are the tube colours as the shaders take them; the framebuffer encodes both alike.
ImU32 colorOf(const float (&rgb)[3]) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(rgb[0], rgb[1], rgb[2], 1.0f));
}

std::string boundText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value);
    return text;
}

// One unit of the common frame in the files' own units: the longest side of the union of the
// real-unit datasets' bounds, or 1 when the scene holds only ".obj" files.
double frameUnit(const WorldFrame& frame) {
    double side = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        side = std::max(side, frame.unionBoundsMax[axis] - frame.unionBoundsMin[axis]);
    }
    return frame.unionBoundsMin[0] <= frame.unionBoundsMax[0] ? side : 1.0;
}

bool sceneHasVertices(const Scene& scene) {
    for (const auto& dataset : scene.datasets()) {
        if (dataset->visible && dataset->data.vertexCount > 0) {
            return true;
        }
    }
    return false;
}

// The colour of the map in use at t as the tubes get it: a table map's sRGB colour is decoded to
// linear light, as the shader's table is.
void mappedColorAsDrawn(float t, float (&rgb)[3]) {
    colorMapColor(renderSettings, t, rgb);
    if (renderSettings.colorMap != ColorMap::Gradient) {
        for (float& channel : rgb)
            channel = linearFromSrgb(channel);
    }
}

// The colour map in use from its low end (bottom) to its high end (top), in bands whose ends take
// the map's colours at their heights.
void drawColorBar(ImDrawList* drawList, ImVec2 barMin, ImVec2 barMax) {
    constexpr int bands = 32;
    const float bandHeight = (barMax.y - barMin.y) / float(bands);
    for (int band = 0; band < bands; ++band) {
        float low[3], high[3];
        mappedColorAsDrawn(float(band) / float(bands), low);
        mappedColorAsDrawn(float(band + 1) / float(bands), high);
        const ImU32 bottom = colorOf(low);
        const ImU32 top = colorOf(high);
        const float bandBottom = barMax.y - bandHeight * float(band);
        drawList->AddRectFilledMultiColor(ImVec2(barMin.x, bandBottom - bandHeight), ImVec2(barMax.x, bandBottom), top,
                                          top, bottom, bottom);
    }
}

}  // namespace

LegendScale colorLegendScale(MappingMode mode, const Scene& scene) {
    const WorldFrame& frame = scene.frame();
    switch (mode) {
    case MappingMode::DataDependent:
        return {"Data value", frame.unionValues.low, frame.unionValues.high};
    case MappingMode::LengthDependent:
        return {"Segment length", 0.0, scene.lengths().maxSegmentLength * frameUnit(frame)};
    case MappingMode::CurvatureDependent:
        return {"Curvature", 0.0, 1.0};
    case MappingMode::PolylineLength: {
        const SceneLengths lengths = scene.lengths();
        return {"Polyline length", lengths.minPolylineLength * frameUnit(frame),
                lengths.maxPolylineLength * frameUnit(frame)};
    }
    case MappingMode::PolylineMean:
        return {"Mean data value", frame.unionValues.low, frame.unionValues.high};
    case MappingMode::Static:
    case MappingMode::Direction:
    case MappingMode::PolylineIndex:
        break;
    }
    return {};
}

void drawColorLegend(const Scene& scene) {
    const LegendScale scale = colorLegendScale(renderSettings.colorMode, scene);
    if (!showColorLegend || scale.quantity == nullptr || !sceneHasVertices(scene)) {
        return;
    }
    const std::string high = boundText(scale.high);
    const std::string low = boundText(scale.low);
    const float lineHeight = ImGui::GetTextLineHeight();
    const float labelWidth = std::max(ImGui::CalcTextSize(high.c_str()).x, ImGui::CalcTextSize(low.c_str()).x);
    const float contentWidth = std::max(ImGui::CalcTextSize(scale.quantity).x, barWidth + labelGap + labelWidth);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const ImVec2 panelMax(display.x - cornerGap, display.y - cornerGap);
    const ImVec2 panelMin(panelMax.x - contentWidth - 2.0f * panelPadding,
                          panelMax.y - barHeight - lineHeight - labelGap - 2.0f * panelPadding);

    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    drawList->AddRectFilled(panelMin, panelMax, IM_COL32(0, 0, 0, 160), 4.0f);
    const ImVec2 textAt(panelMin.x + panelPadding, panelMin.y + panelPadding);
    const ImU32 textColor = IM_COL32(255, 255, 255, 255);
    drawList->AddText(textAt, textColor, scale.quantity);
    const ImVec2 barMin(textAt.x, textAt.y + lineHeight + labelGap);
    const ImVec2 barMax(barMin.x + barWidth, barMin.y + barHeight);
    drawColorBar(drawList, barMin, barMax);
    const float labelX = barMax.x + labelGap;
    drawList->AddText(ImVec2(labelX, barMin.y), textColor, high.c_str());
    drawList->AddText(ImVec2(labelX, barMax.y - lineHeight), textColor, low.c_str());
}
