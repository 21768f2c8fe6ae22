#pragma once
// Pictures that end-to-end tests keep for a person to look at: screenshots/NAME.png in the test's working
// folder (under the build folder, never committed).

#include <QPixmap>
#include <QString>

namespace Screenshots {

// The path written, or empty when the picture could not be saved.
QString save(const QPixmap& picture, const QString& name);

} // namespace Screenshots
