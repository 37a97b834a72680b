#include "app/Shell.h"

// filumen [FILE]
int main(int argc, char** argv) {
    return runViewer(argc > 1 ? argv[1] : "");
}
