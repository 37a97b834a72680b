// The real viewer binary as a child process: how it ends and with which exit code.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "data/AddressSanitizer.h"

namespace {

struct ChildExit {
    bool exited = false;
    int status = 0;
};

// The address space a viewer takes grows with the machine's cores: the software renderer and the
// loaders start a thread per core, each with a stack of its own. The limits of the tests below are
// set for a viewer of two cores' threads, on any machine.
void runOnTwoCores() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 2) {
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0; CPU_COUNT(&two) < 2; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &two);
            }
        }
        sched_setaffinity(0, sizeof two, &two);
    }
    setenv("LP_NUM_THREADS", "2", 1);
}

// Starts the viewer with stderr sent to errorPipe; without a display when display is false; with
// files as its FILE operands; with at most addressSpace bytes of virtual memory (as `ulimit -v`
// sets it) when that is not 0, on two cores (runOnTwoCores); with stdout sent to outputPipe when that is not -1.
pid_t startViewer(bool display, int errorPipe, const std::vector<std::string>& files = {}, rlim_t addressSpace = 0,
                  int outputPipe = -1) {
    std::vector<char*> argv{const_cast<char*>(FILUMEN_VIEWER)};
    for (const std::string& file : files) {
        argv.push_back(const_cast<char*>(file.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (!display) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        if (addressSpace != 0) {
            runOnTwoCores();
            const rlimit limit = {addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        dup2(errorPipe, STDERR_FILENO);
        if (outputPipe != -1) {
            dup2(outputPipe, STDOUT_FILENO);
        }
        execv(FILUMEN_VIEWER, argv.data());
        _exit(127);
    }
    return pid;
}

ChildExit waitForExit(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return {};
}

std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

// Other tests may have windows called "Filumen" on the same display: match the process id too.
// Tests run side by side on one X server: another process's window may go between the query of
// the tree and that of its properties. The default handler would end this test at the BadWindow
// that follows, and leave its viewer running; the failed query already reads as no window.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

Window findViewerWindow(Display* display, pid_t pid) {
    XSetErrorHandler(ignoreXError);
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* value = nullptr;
        XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &remaining, &value);
        XWindowAttributes attributes;
        bool viewable = XGetWindowAttributes(display, children[i], &attributes) &&
                        attributes.map_state == IsViewable;
        if (value != nullptr && items == 1 && *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(pid) &&
            viewable) {
            found = children[i];
        }
        XFree(value);
    }
    XFree(children);
    return found;
}

// What a window manager sends when the user clicks the close button.
void sendCloseRequest(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Reads what the viewer writes to stderr (or stdout) until `expected` is among it or the time is up.
std::string readUntil(int fd, const std::string& expected, std::chrono::seconds limit) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[256];
    while (text.find(expected) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<size_t>(count));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return text;
}

// Reads from fd until it has given count whole lines or the time is up.
std::string readLines(int fd, size_t count, std::chrono::seconds limit) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) < count &&
           std::chrono::steady_clock::now() < deadline) {
        text += readUntil(fd, "\n", std::chrono::seconds(1));
    }
    return text;
}

// The 10M-vertex benchmark file, written once per build tree.
// A file of filumen-generate's in the viewer's working directory, made on first use. It is written
// under a name of this process and then renamed, so that tests running at once in other processes
// never read one half written; the last rename wins, with the same bytes.
std::string generatedFile(const std::string& name, const std::string& arguments) {
    const std::string path = std::string(VIEWER_WORKDIR) + "/" + name;
    if (access(path.c_str(), R_OK) != 0) {
        const std::string partial = std::string(VIEWER_WORKDIR) + "/part-" + std::to_string(getpid()) + "-" + name;
        const std::string command = std::string(FILUMEN_GENERATE) + " " + arguments + " " + partial + " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(std::rename(partial.c_str(), path.c_str()), 0);
    }
    return path;
}

std::string tenMillionVertexFile() {
    return generatedFile("synthetic-10M.obj", "--polylines 100000 --vertices-per-polyline 100 synthetic");
}

// 4M vertices in 4000 helices: buffers of 96 MB, which fit under the limit of the test below.
std::string fourMillionVertexFile() {
    return generatedFile("helices-4M.obj", "--polylines 4000 --vertices-per-polyline 1000 helices");
}

// Asks the viewer's window to close, then expects the viewer to end with 0 within limit; errors
// holds what it wrote to stderr so far, and the rest is read from errorFd, which is closed.
void expectCloseEndsTheViewer(Display* display, Window window, pid_t pid, int errorFd, std::string errors,
                              std::chrono::seconds limit) {
    sendCloseRequest(display, window);
    ChildExit result = waitForExit(pid, limit);
    errors += readAll(errorFd);
    close(errorFd);
    EXPECT_TRUE(result.exited) << "the viewer did not end after the close request";
    EXPECT_EQ(result.status, 0) << errors;
}

// Every FILE is opened at start through the load path the dialog uses; when one fails, even for
// want of memory with the 10M-vertex file, the viewer says why and goes on until the window is
// closed.
TEST(ViewerProcess, AStartFileThatFailsLeavesTheViewerRunningWithAMessage) {
    struct Case {
        std::vector<std::string> files;
        rlim_t addressSpace;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"no-such-file.obj"}, 0, "file no-such-file.obj does not exist\n"},
        // Each of several, in order.
        {{"no-such-first.obj", "no-such-second.obj", "no-such-third.obj"},
         0,
         "file no-such-first.obj does not exist\nfile no-such-second.obj does not exist\n"
         "file no-such-third.obj does not exist\n"},
    };
#if !defined(FILUMEN_ADDRESS_SANITIZER)
    // The limit under which the viewer once ended with "Failed to create vertex buffer". A viewer
    // built with AddressSanitizer cannot start under any such limit: its shadow memory alone
    // reserves terabytes of address space.
    cases.push_back({{tenMillionVertexFile()}, rlim_t(1050000) * 1024, "synthetic-10M.obj"});
#endif
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "run under xvfb-run";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        int errorPipe[2];
        ASSERT_EQ(pipe(errorPipe), 0);
        pid_t pid = startViewer(true, errorPipe[1], c.files, c.addressSpace);
        close(errorPipe[1]);
        std::string errors = readUntil(errorPipe[0], c.message, std::chrono::seconds(120));
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        Window window = findViewerWindow(display, pid);
        EXPECT_NE(window, 0u) << "the viewer is still running and shows its window";
        expectCloseEndsTheViewer(display, window, pid, errorPipe[0], errors, std::chrono::seconds(60));
    }
    XCloseDisplay(display);
}

// At rest, and while the 10M-vertex file loads: the load is cancelled, its worker stops at its
// next step and the upload context goes after it. A shutdown that raced the worker's buffers
// would crash or hang.
#if !defined(FILUMEN_ADDRESS_SANITIZER)
// Under `ulimit -v 1150000` (on two cores; since the C library's heap arenas are capped at a few,
// platform/AddressSpace.h, threads take far less of it) the buffers of the swirl and of 4M vertices fit,
// but leave the software renderer too little room for its per-draw memory, which it takes
// without checking: the viewer once ended with SIGSEGV inside a draw, with no message. Now it
// refuses the file it cannot draw, keeps the swirl and goes on until the window is closed.
// (Without AddressSanitizer, which cannot start under any such limit.)
TEST(ViewerProcess, AFileThatLeavesNoRoomToDrawIsRefusedAndTheViewerGoesOn) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "run under xvfb-run";
    int errorPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    const std::vector<std::string> files = {std::string(FILUMEN_SAMPLES) + "/swirl.vtk", fourMillionVertexFile()};
    pid_t pid = startViewer(true, errorPipe[1], files, rlim_t(1150000) * 1024);
    close(errorPipe[1]);
    const std::string message = "not enough memory to draw file helices-4M.obj\n";
    std::string errors = readUntil(errorPipe[0], message, std::chrono::seconds(150));
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
    // Frames with the swirl go on after the refusal.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Window window = findViewerWindow(display, pid);
    EXPECT_NE(window, 0u) << "the viewer is still running and shows its window";
    expectCloseEndsTheViewer(display, window, pid, errorPipe[0], errors, std::chrono::seconds(60));
    XCloseDisplay(display);
}
#endif

// Scripts know that the data are in from one line on stdout per file, in load order, each as soon
// as its dataset is in the scene.
TEST(ViewerProcess, EachCompletedLoadWritesOneLineToStandardOutput) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "run under xvfb-run";
    int errorPipe[2];
    int outputPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    ASSERT_EQ(pipe(outputPipe), 0);
    const std::vector<std::string> files = {std::string(FILUMEN_SAMPLES) + "/swirl.tck",
                                            std::string(FILUMEN_SAMPLES) + "/helices.obj"};
    pid_t pid = startViewer(true, errorPipe[1], files, 0, outputPipe[1]);
    close(errorPipe[1]);
    close(outputPipe[1]);
    const std::string output = readLines(outputPipe[0], 2, std::chrono::seconds(120));
    const std::regex expected("loaded swirl\\.tck: 21014 vertices, 100 polylines in [0-9]+\\.[0-9]{2} s\n"
                              "loaded helices\\.obj: 8000 vertices, 16 polylines in [0-9]+\\.[0-9]{2} s\n");
    EXPECT_TRUE(std::regex_match(output, expected)) << output;
    close(outputPipe[0]);
    Window window = findViewerWindow(display, pid);
    expectCloseEndsTheViewer(display, window, pid, errorPipe[0], "", std::chrono::seconds(60));
    XCloseDisplay(display);
}

TEST(ViewerProcess, ClosingTheWindowEndsTheViewerWithExitCode0) {
    struct Case {
        const char* name;
        std::string file;
        std::chrono::milliseconds wait;  // from the window's appearance to the close request
    };
    const Case cases[] = {
        // A few frames of the main loop.
        {"at rest", "", std::chrono::milliseconds(500)},
        // The file is being read or parsed.
        {"while loading", tenMillionVertexFile(), std::chrono::seconds(2)},
    };
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "run under xvfb-run";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int errorPipe[2];
        ASSERT_EQ(pipe(errorPipe), 0);
        pid_t pid = startViewer(true, errorPipe[1], c.file.empty() ? std::vector<std::string>{}
                                                                   : std::vector<std::string>{c.file});
        close(errorPipe[1]);
        Window window = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            window = findViewerWindow(display, pid);
        }
        ASSERT_NE(window, 0u) << "the viewer window did not appear";
        std::this_thread::sleep_for(c.wait);
        expectCloseEndsTheViewer(display, window, pid, errorPipe[0], "", std::chrono::seconds(120));
    }
    XCloseDisplay(display);
}

TEST(ViewerProcess, WithoutADisplayTheViewerSaysSoAndEndsWithMinusOne) {
    int errorPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    pid_t pid = startViewer(false, errorPipe[1]);
    close(errorPipe[1]);
    ChildExit result = waitForExit(pid, std::chrono::seconds(60));
    std::string errors = readAll(errorPipe[0]);
    close(errorPipe[0]);

    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 255);
    EXPECT_NE(errors.find("Failed to initialise the window system\n"), std::string::npos) << errors;
}

}  // namespace
