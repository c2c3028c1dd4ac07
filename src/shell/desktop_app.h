// The desktop program's start: single instance, splash, main window, the
// message loop. `bidbook [-P DIR]` (DIR: the program folder; by default the
// executable's folder).
#pragma once

namespace bb::shell {

int runDesktop(int argc, char** argv);

} // namespace bb::shell
