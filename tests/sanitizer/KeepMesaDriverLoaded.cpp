// Linked into every program of a sanitizer build that uses GL (see the top-level CMakeLists.txt),
// never into a normal build.
//
// Mesa unloads its DRI driver when a program closes its X display. Memory that only the driver's
// globals still point to then looks leaked to LeakSanitizer at exit (two blocks of 56 bytes), and
// no suppression can name it: the driver is gone by the time of the report, and the stack of each
// block ends in the driver's code after one frame. Loading the driver here as well, never to be
// unloaded, keeps that memory reachable, so LeakSanitizer stays on for everything else.
#include <dlfcn.h>

namespace {

__attribute__((constructor)) void keepMesaDriverLoaded() {
    // A failure changes nothing but the leak report; the program itself does not need this.
    dlopen(FILUMEN_MESA_DRIVER, RTLD_NOW | RTLD_NODELETE);
}

}  // namespace
