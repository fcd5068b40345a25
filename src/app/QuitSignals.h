#pragma once

#include <functional>

namespace app {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal, `kill`) end
// the program as closing its window does, so the settings, the playlist and
// the preferences are written and the hand-over socket goes away. `onSignal`
// runs on the UI thread, never inside the signal handler.
void QuitOnTerminationSignals(std::function<void()> onSignal);

} // namespace app
