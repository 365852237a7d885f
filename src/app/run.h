#pragma once

namespace app {
// Builds the shell, registers the dispatcher and the setup hook, and runs the
// event loop until the program ends; answers the process exit code.
int run(int argc, char** argv);
}  // namespace app
