#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// The user's preferences. Values are stored in an INI file; registered defaults live in memory only and
// answer for keys the user never set. Reads and writes are safe from any thread.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The preferences file at $XDG_CONFIG_HOME/corvellan/corvellan.conf.
    static UserDefaults& shared();
    static QString defaultFilePath();

    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // Defaults answer reads of keys without a stored value; they are never written to the file.
    void registerDefaults(const QVariantMap& defaults);

    bool contains(const QString& key) const;  // stored by the user (registered defaults do not count)
    QVariant value(const QString& key) const; // stored value, else registered default, else invalid

    // Typed reads fall back to the registered default, then to the given fallback, when the stored value
    // is missing or cannot be read as the asked type.
    bool boolValue(const QString& key, bool fallback = false) const;
    int intValue(const QString& key, int fallback = 0) const;
    double doubleValue(const QString& key, double fallback = 0.0) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    QByteArray dataValue(const QString& key) const;
    QStringList stringListValue(const QString& key) const;
    // JSON text or data stored under key, parsed; nothing when missing or not valid JSON.
    std::optional<QJsonDocument> jsonValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setJsonValue(const QString& key, const QJsonDocument& document);
    void remove(const QString& key);

    void sync();
    // The file the values live in.
    QString filePath() const;

Q_SIGNALS:
    // A stored value was set or removed (from any thread; delivered on this object's thread).
    void valueChanged(const QString& key);

private:
    std::optional<QVariant> readBack(const QString& key, auto convert) const;

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
    QVariantMap defaults_;
};
