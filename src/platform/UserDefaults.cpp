/*
 * Keeps the program's settings in an INI file, with registered defaults held in memory behind it.
 * A read looks at the stored value first, then at the registered default, and the typed readers
 * end with the caller's fallback. One mutex guards the stored values and the defaults, so reads
 * and writes may come from several threads. Writes and removals announce the key through
 * valueChanged once the mutex is free.
 */
#include "platform/UserDefaults.h"
#include "platform/PrivateFiles.h"
#include "platform/SharedInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QtDebug>

#include <cmath>

namespace {

// QSettings INI files give back strings for most scalar types; read them strictly so a corrupt value
// falls back to the default instead of turning into 0 or false.
std::optional<bool> toBool(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == "true" || s == "1" || s == "yes")
        return true;
    if (s == "false" || s == "0" || s == "no")
        return false;
    return std::nullopt;
}

// Parses the text form first, so a stored "42" gives 42, while "abc" or "3.7" gives none rather
// than 0.
std::optional<int> toInt(const QVariant& v) {
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok);
    if (ok)
        return i;
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toInt();
    return std::nullopt;
}

std::optional<double> toDouble(const QVariant& v) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // Text such as "nan" or "inf" parses successfully, so the finite check is what rejects it.
    if (ok && std::isfinite(d))
        return d;
    return std::nullopt;
}

} // namespace

UserDefaults& UserDefaults::shared() {
    return SharedInstance<UserDefaults>::get("UserDefaults");
}

QString UserDefaults::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath("corvellan/corvellan.conf");
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {
    // The file is made private before the first write: each write replaces it keeping its mode.
    auto made = PrivateFiles::makeFolder(QFileInfo(filePath).absolutePath());
    if (made)
        made = PrivateFiles::makeFile(filePath);
    // A failure here is only logged; the object stays usable and its defaults can still be read.
    if (!made)
        qWarning().noquote() << "[UserDefaults]" << made.error();
}

UserDefaults::~UserDefaults() {
    QMutexLocker lock(&mutex_);
    settings_->sync();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    QMutexLocker lock(&mutex_);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        defaults_.insert(it.key(), it.value());
}

// Looks at stored values only: a key that has just a registered default gives false.
bool UserDefaults::contains(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_->contains(key);
}

QVariant UserDefaults::value(const QString& key) const {
    QMutexLocker lock(&mutex_);
    if (settings_->contains(key))
        return settings_->value(key);
    return defaults_.value(key);
}

// Each source must pass convert before it counts. With "abc" stored and 5 registered, an int read
// gives 5; with nothing registered it gives none, and the caller's fallback applies.
std::optional<QVariant> UserDefaults::readBack(const QString& key, auto convert) const {
    QMutexLocker lock(&mutex_);
    if (settings_->contains(key)) {
        if (auto v = convert(settings_->value(key)))
            return QVariant::fromValue(*v);
    }
    if (defaults_.contains(key)) {
        if (auto v = convert(defaults_.value(key)))
            return QVariant::fromValue(*v);
    }
    return std::nullopt;
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    return readBack(key, toBool).value_or(fallback).toBool();
}

int UserDefaults::intValue(const QString& key, int fallback) const {
    return readBack(key, toInt).value_or(fallback).toInt();
}

double UserDefaults::doubleValue(const QString& key, double fallback) const {
    return readBack(key, toDouble).value_or(fallback).toDouble();
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.isValid() && v.canConvert<QString>() ? v.toString() : fallback;
}

QByteArray UserDefaults::dataValue(const QString& key) const {
    const QVariant v = value(key);
    // An INI value may come back as a string rather than bytes; its UTF-8 form is then used, which
    // is how text written by setJsonValue returns to jsonValue.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

QStringList UserDefaults::stringListValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return {};
    // A list of one entry can come back from the INI file as a plain string; this turns it into a
    // one-element list again.
    return v.toStringList();
}

std::optional<QJsonDocument> UserDefaults::jsonValue(const QString& key) const {
    const QByteArray bytes = dataValue(key);
    if (bytes.isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    {
        QMutexLocker lock(&mutex_);
        settings_->setValue(key, value);
    }
    // Emitted after the lock's scope ends, so a slot can read settings without meeting a mutex
    // this call still holds. On this object's thread the signal goes out at once; from another
    // thread it is queued to this object's event loop.
    QMetaObject::invokeMethod(
        this, [this, key] { Q_EMIT valueChanged(key); }, Qt::AutoConnection);
}

void UserDefaults::setJsonValue(const QString& key, const QJsonDocument& document) {
    setValue(key, QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

void UserDefaults::remove(const QString& key) {
    {
        QMutexLocker lock(&mutex_);
        // Drops only the stored value, so later reads see the registered default again.
        settings_->remove(key);
    }
    QMetaObject::invokeMethod(
        this, [this, key] { Q_EMIT valueChanged(key); }, Qt::AutoConnection);
}

void UserDefaults::sync() {
    QMutexLocker lock(&mutex_);
    settings_->sync();
}

QString UserDefaults::filePath() const {
    return settings_->fileName();
}
