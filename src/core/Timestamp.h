#pragma once

#include <QString>

// "M:SS" below an hour, "H:MM:SS" from one hour on; fractions of a second are dropped.
QString formatTimestamp(double seconds);
