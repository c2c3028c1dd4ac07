// bidbook: the desktop program.
#include "shell/desktop_app.h"

int main(int argc, char** argv) { return bb::shell::runDesktop(argc, argv); }
