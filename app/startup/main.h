#pragma once

#include <functional>

class QQuickView;

namespace kestrow {

enum class StartOutcome { rootShown, disabledBuildShown, failed };

// The application code's entry: error reporting, storage, analytics, the remote switch, then the
// root screen in the host's window. It returns at once; `finished` runs when the root screen,
// the disabled-build screen or a start-up failure (which also ends the event loop with 1) is
// there.
void main(QQuickView& view, std::function<void(StartOutcome)> finished = {});

} // namespace kestrow
