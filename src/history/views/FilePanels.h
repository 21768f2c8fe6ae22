#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The file panels of the history and activity screens: free-standing, non-modal, answering later on the
// GUI thread with the chosen path, or nothing when the user cancelled.
class FilePanels {
public:
    struct Save {
        QString title;
        QString fileName;        // proposed name
        QStringList nameFilters; // e.g. "JSON (*.json)"
        QString defaultSuffix;   // added to a name typed without one, e.g. "json"; empty: none
        QString acceptLabel;     // empty: the panel's own
        QString message;
    };
    struct Open {
        QString title;
        QStringList nameFilters;
    };
    using Chosen = std::function<void(std::optional<QString> path)>;

    virtual ~FilePanels() = default;
    virtual void chooseSaveLocation(const Save& panel, Chosen done) = 0;
    virtual void chooseFileToOpen(const Open& panel, Chosen done) = 0;

    // Qt's own dialogs, each a window of its own.
    static FilePanels& desktop();
};

// What the screens do with the chosen files. Each returns an error text, or nothing on success.
namespace FileTransfer {

inline constexpr qint64 largestImport = 50LL * 1024 * 1024;

// Writes the bytes whole or not at all: a temporary file beside target replaces it only when complete.
std::optional<QString> writeWhole(const QString& target, const QByteArray& bytes);
// Copies source to target the same way; a target that is source itself is left alone.
std::optional<QString> copyWhole(const QString& source, const QString& target);
// The whole file, or nothing when it cannot be read or is larger than largestImport.
std::optional<QByteArray> readWhole(const QString& path);

} // namespace FileTransfer
