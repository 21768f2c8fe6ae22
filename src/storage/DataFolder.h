#pragma once

#include <QString>

// The program's data folder: ~/.corvellan, holding app.sqlite3, recordings/ and models/.
namespace DataFolder {

QString path();

} // namespace DataFolder
