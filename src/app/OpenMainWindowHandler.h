#pragma once

#include <functional>

// The one way to bring the main window forward or open it again. The application installs it when the
// window content first comes on screen; until then it is empty. Main thread only.
std::function<void()>& openMainWindowHandler();
