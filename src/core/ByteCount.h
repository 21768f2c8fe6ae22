#pragma once

#include <QString>

// A size in bytes as every screen shows it, in decimal units: "Zero KB", "1 byte", "999 bytes", "2 KB",
// "1.5 MB", "1.53 GB" (KB whole, MB one decimal, GB and TB two, trailing zeros dropped; a figure that
// rounds to 1,000 takes the next unit).
QString byteCountText(qint64 bytes);
