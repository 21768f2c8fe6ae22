/*
 * Supplies a stable identifier and a display name for the computer. The identifier is an
 * HMAC-SHA256 over a constant, keyed with the machine id, cut to 16 bytes and written as a UUID,
 * so the same machine id gives the same result. The name comes from a key in a small text file,
 * with the system's host name as fallback. A file that cannot be opened counts as empty.
 */
#include "platform/linux/LinuxDeviceIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>
#include <QUuid>

namespace {

// Fixed for this program: changing it changes every device's fingerprint.
constexpr quint8 applicationId[16] = {0x6b, 0x1e, 0x3f, 0x52, 0x8a, 0x04, 0x4d, 0x97,
                                      0xb1, 0x2c, 0x5e, 0x70, 0xd9, 0x43, 0xa6, 0x18};

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Whatever follows the first 4096 bytes is ignored.
    return file.read(4096);
}

// Shell-style value of KEY=value or KEY="value" in a machine-info file.
QString machineInfoValue(const QByteArray& contents, const QByteArray& key) {
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        // The equals sign belongs to the prefix, so a longer key that merely starts with this one
        // does not match. The first match decides, even with an empty value.
        if (!line.startsWith(key + '='))
            continue;
        QByteArray value = line.mid(key.size() + 1);
        // Strips one matching pair of quotes; the size test keeps a lone quote character from
        // counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value).trimmed();
    }
    return {};
}

} // namespace

DeviceIdentity& DeviceIdentity::system() {
    static LinuxDeviceIdentity identity;
    return identity;
}

LinuxDeviceIdentity::LinuxDeviceIdentity(QString machineIdPath, QString machineInfoPath)
    : machineIdPath_(std::move(machineIdPath)), machineInfoPath_(std::move(machineInfoPath)) {}

std::optional<QString> LinuxDeviceIdentity::appSpecificIdentifier(const QByteArray& machineId) {
    const QByteArray text = machineId.trimmed();
    if (text.size() != 32)
        return std::nullopt;
    // fromHex() skips characters that are not hex digits, so they are refused first; otherwise the
    // key could come out shorter than 16 bytes.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    }
    const QByteArray key = QByteArray::fromHex(text);
    if (key == QByteArray(16, '\0'))
        return std::nullopt;
    QByteArray digest =
        QMessageAuthenticationCode::hash(QByteArray(reinterpret_cast<const char*>(applicationId), 16), key,
                                         QCryptographicHash::Sha256)
            .left(16);
    // Mark it as a random (version 4, RFC 4122 variant) UUID.
    digest[6] = char((digest[6] & 0x0F) | 0x40);
    // The top two bits become 10 and the other six stay: 0xFF turns into 0xBF.
    digest[8] = char((digest[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> LinuxDeviceIdentity::machineIdentifier() const {
    return appSpecificIdentifier(readSmallFile(machineIdPath_));
}

QString LinuxDeviceIdentity::deviceName() const {
    const QString pretty = machineInfoValue(readSmallFile(machineInfoPath_), "PRETTY_HOSTNAME");
    if (!pretty.isEmpty())
        return pretty;
    return QSysInfo::machineHostName();
}
