#pragma once

#include "core/StoredJsonList.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

// Signals of the shared lists; a template cannot declare them itself.
class SharedRecordListSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void entriesChanged();
};

// The one list of records stored under a user-defaults key. Every editor of the key works on it, so two
// screens never write over each other's changes: each add or delete saves the whole list, then posts the
// notification. A post by another writer (e.g. the demo data appending) reloads it. GUI thread only.
template <typename T> class SharedRecordList : public SharedRecordListSignals {
public:
    // announce posts the notification after each save; a post of it by anyone else reloads the list.
    SharedRecordList(UserDefaults& defaults, QString key, QString notification,
                     std::function<void()> announce, QObject* parent = nullptr)
        : SharedRecordListSignals(parent), defaults_(defaults), key_(std::move(key)),
          notification_(std::move(notification)), announce_(std::move(announce)) {
        reload();
        NotificationCenter::shared().addObserver(notification_, this, [this](const Notification&) {
            if (!saving_)
                reload();
        });
    }

    const QList<T>& entries() const { return entries_; }
    const QString& key() const { return key_; }

    // True once the stored value was found to hold entries that could not be read; they were (or, at the
    // next save, will be) copied aside under a dated key of their own.
    bool hasUnreadableEntries() const { return unreadableSeen_; }
    // The keys the unreadable values went under, in order.
    const QStringList& keptAside() const { return keptAside_; }

    // What an editor of the list tells about unreadable entries and where they went; empty when none.
    QString unreadableNotice() const {
        if (!unreadableSeen_)
            return {};
        if (keptAside_.isEmpty())
            return QObject::tr("Some saved entries could not be read; they will be kept aside at the next "
                               "change.");
        return QObject::tr("Some saved entries could not be read; they were kept aside under %1 in %2.")
            .arg(keptAside_.join(QStringLiteral(", ")), defaults_.filePath());
    }

    void reload() {
        const auto decoded = StoredJsonList::decodeWithReport<T>(defaults_.dataValue(key_));
        entries_ = decoded.list;
        storedHasUnreadable_ = decoded.hadUnreadableParts;
        unreadableSeen_ = unreadableSeen_ || decoded.hadUnreadableParts;
        Q_EMIT entriesChanged();
    }

    void append(const T& record) {
        entries_.append(record);
        save();
    }

    // Several records with one save and one notification.
    void append(const QList<T>& records) {
        entries_.append(records);
        save();
    }

    // Removes every entry with the id.
    void removeId(const QUuid& id) {
        const QUuid target = id; // id may belong to an entry about to go
        entries_.removeIf([&](const T& entry) { return entry.id == target; });
        save();
    }

    // Replaces the first entry equal to old; false when there is none.
    bool replace(const T& old, const T& updated) {
        const qsizetype index = entries_.indexOf(old);
        if (index < 0)
            return false;
        entries_[index] = updated;
        save();
        return true;
    }

private:
    void save() {
        if (storedHasUnreadable_) {
            if (auto aside = StoredJsonList::keepAside(defaults_, key_))
                keptAside_ << *aside;
        }
        StoredJsonList::write(defaults_, key_, entries_);
        storedHasUnreadable_ = false;
        Q_EMIT entriesChanged();
        saving_ = true;
        announce_();
        saving_ = false;
    }

    UserDefaults& defaults_;
    QString key_;
    QString notification_;
    std::function<void()> announce_;
    QList<T> entries_;
    QStringList keptAside_;
    bool storedHasUnreadable_ = false;
    bool unreadableSeen_ = false;
    bool saving_ = false;
};
