#pragma once

#include <string>
#include <utility>
#include <vector>

// Owns the X11 CLIPBOARD with the given types until another client takes it or the input closes.
int runX11Owner(const std::vector<std::pair<std::string, std::string>>& types);
// Waits until the display connection has something to read (or has failed); false once the input closes.
bool waitForDisplayOrInput(int display);
