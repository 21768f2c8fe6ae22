/*
 * Writes a pixmap as a PNG under the current directory, making the folder when needed.
 */
#include "support/Screenshots.h"

#include <QDir>

namespace Screenshots {

QString save(const QPixmap& picture, const QString& name) {
    QDir folder(QDir::current().filePath(QStringLiteral("screenshots")));
    // mkpath(".") creates the folder itself and also succeeds when it already exists.
    if (picture.isNull() || !folder.mkpath(QStringLiteral(".")))
        return {};
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    // Saving under the same name again replaces the earlier picture.
    return picture.save(path) ? path : QString();
}

} // namespace Screenshots
