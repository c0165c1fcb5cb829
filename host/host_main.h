#pragma once

// The program's body, shared by the installed program and the screenshot tool: the one main
// window, the platform plug-ins, then the application code.

#include "startup/main.h"

#include <functional>

class QQuickView;

namespace kestrow {

// Runs before start-up with the window; what it returns is start-up's `finished`.
using BeforeStart = std::function<std::function<void(StartOutcome)>(QQuickView&)>;

// The process's exit code. A std::exception before the event loop prints its text and gives 1.
int runHost(int argc, char* argv[], const BeforeStart& beforeStart = {});

} // namespace kestrow
