// One frame as the main loop runs it: the passes, the user interface on top, presentation.

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "render/FramePasses.h"
#include "render/Renderer.h"
#include "render/RendererObjects.h"
#include "ui/ToolBox.h"

void renderFrame() {
    renderPasses();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    drawToolBox();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(presentWindow);
}
