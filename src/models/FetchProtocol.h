#pragma once

// What the program and its download helper, corvellan-fetch (models/FetchMain.cpp), agree on.
namespace FetchProtocol {

inline constexpr const char* programName = "corvellan-fetch";
inline constexpr int timeoutMs = 60000;    // a transfer is given up after this long without any bytes moving
inline constexpr int maxLineLength = 1024; // of a report line, its line end included

} // namespace FetchProtocol
