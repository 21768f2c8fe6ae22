#include "platform/PrivateTemporaryFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace PrivateTemporaryFolder {

namespace {

std::expected<QString, QString> ensure(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (!QDir().mkpath(folder))
        return std::unexpected(QStringLiteral("Could not create the temporary folder %1").arg(folder));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return std::unexpected(
            QStringLiteral("The temporary folder %1 is not a folder of this user").arg(folder));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return std::unexpected(QStringLiteral("Could not restrict the temporary folder %1").arg(folder));
    return folder;
}

} // namespace

std::expected<QString, QString> path() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return ensure(QDir(runtime).filePath("corvellan"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return ensure(QDir(cache).filePath("corvellan/tmp"));
}

std::expected<QString, QString> filePath(const QString& fileName) {
    auto folder = path();
    if (!folder)
        return folder;
    return QDir(*folder).filePath(fileName);
}

} // namespace PrivateTemporaryFolder
