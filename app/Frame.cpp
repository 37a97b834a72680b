/*
 * Builds each frame in the back buffer from the global camera, settings and scene: a step of any
 * picture recording, the scene, then the tool box over it. The tool box's requests are handed back
 * to the caller rather than carried out here.
 */
#include "app/Frame.h"

#include <epoxy/gl.h>  // before GLFW, which would otherwise bring the system GL header
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "app/DataLoad.h"
#include "app/PictureRecording.h"
#include "app/Screenshot.h"
#include "app/Shell.h"
#include "platform/ClientArea.h"
#include "render/KeptComposite.h"
#include "ui/RecentFiles.h"
#include "app/PolylineFilter.h"
#include "ui/ToolBox.h"

FrameInputs viewerFrameInputs() {
    return FrameInputs{flyCamera, renderSettings, clientWidth, clientHeight, viewerScene};
}

std::vector<UserRequest> drawFrame() {
    continuePictureRecording(userMessages);
    drawScene(viewerFrameInputs());
    // Comes before the interface is drawn, so the tool box does not cover the picture.
    saveRequestedScreenshot(userMessages);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    // The view below takes a pointer to this local, which must outlive the drawToolBox call.
    const PolylineFilterView filters{polylineCriteria, visiblePolylineRanges(viewerScene)};
    std::vector<UserRequest> requests =
        drawToolBox(ToolBoxView{viewerScene, userMessages, dataLoadFigures(), &filters, pictureRecordingProgress(),
                                drawnSceneFraction(), visibleShownTotals(viewerScene).shown.polylines});
    ImGui::Render();
    saveSettingsWhenAsked();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return requests;
}

std::vector<UserRequest> renderFrame() {
    std::vector<UserRequest> requests = drawFrame();
    glfwSwapBuffers(mainWindow);
    return requests;
}
