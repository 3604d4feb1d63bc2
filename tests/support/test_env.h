#pragma once
// Helpers shared by every test executable.

#include <QString>
#include <chrono>
#include <functional>

namespace twtest {

// Spins the event loop until `cond` holds or the deadline passes; returns
// whether it held. Use this instead of fixed sleeps.
bool waitUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The private temporary folders the test main points HOME, XDG_CONFIG_HOME
// and XDG_RUNTIME_DIR at.
QString tempHome();
QString tempRuntimeDir();

} // namespace twtest
