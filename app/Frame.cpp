#include "app/Frame.h"

#include <epoxy/gl.h>  // before GLFW, which would otherwise bring the system GL header
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "app/Screenshot.h"
#include "app/Shell.h"
#include "platform/ClientArea.h"
#include "render/KeptComposite.h"
#include "ui/RecentFiles.h"
#include "ui/ToolBox.h"

FrameInputs viewerFrameInputs() {
    return FrameInputs{flyCamera, renderSettings, clientWidth, clientHeight, currentDataset, geometryState};
}

void drawFrame() {
    drawScene(viewerFrameInputs());
    saveRequestedScreenshot();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    drawToolBox();
    ImGui::Render();
    saveSettingsWhenAsked();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void renderFrame() {
    drawFrame();
    glfwSwapBuffers(mainWindow);
}
