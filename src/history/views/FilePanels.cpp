/*
 * Asks for file paths with Qt dialogs and moves whole files to and from disk. Both panel methods
 * set up a dialog from makeDialog and pass it to finishWith, which shows it and returns at once;
 * the answer reaches the callback when the dialog finishes. The FileTransfer functions do not
 * depend on the panels and block until they are done. Writing goes through QSaveFile, so the
 * target changes only at commit.
 */
#include "history/views/FilePanels.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

namespace {

class DesktopPanels final : public FilePanels {
public:
    void chooseSaveLocation(const Save& panel, Chosen done) override {
        auto* dialog = makeDialog(panel.title, panel.nameFilters);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(panel.fileName);
        dialog->setDefaultSuffix(panel.defaultSuffix);
        if (!panel.acceptLabel.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, panel.acceptLabel);
        dialog->setLabelText(QFileDialog::FileName, QObject::tr("File name:"));
        if (!panel.message.isEmpty())
            dialog->setToolTip(panel.message);
        finishWith(dialog, std::move(done));
    }

    void chooseFileToOpen(const Open& panel, Chosen done) override {
        auto* dialog = makeDialog(panel.title, panel.nameFilters);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        finishWith(dialog, std::move(done));
    }

private:
    static QFileDialog* makeDialog(const QString& title, const QStringList& filters) {
        // No parent: a window of its own that leaves the main window usable. Qt's own dialog, so it is
        // the same on every desktop and reachable over the accessibility bus.
        auto* dialog = new QFileDialog(nullptr, title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setNameFilters(filters);
        return dialog;
    }

    static void finishWith(QFileDialog* dialog, Chosen done) {
        // The signal comes for accepting and rejecting alike, so done hears of both. The paths are
        // read here, inside the handler, because the dialog deletes itself once closed.
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, done = std::move(done)](int result) {
                             const QStringList files = dialog->selectedFiles();
                             // The result has to be checked as well as the list, which can still
                             // name the proposed file after Cancel.
                             if (result == QDialog::Accepted && !files.isEmpty())
                                 done(files.first());
                             else
                                 done(std::nullopt);
                         });
        dialog->show();
    }
};

} // namespace

FilePanels& FilePanels::desktop() {
    // Created on the first call and kept until the program ends, so callers may hold the
    // reference.
    static DesktopPanels panels;
    return panels;
}

namespace FileTransfer {

std::optional<QString> writeWhole(const QString& target, const QByteArray& bytes) {
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> copyWhole(const QString& source, const QString& target) {
    const QFileInfo from(source);
    const QFileInfo to(target);
    // Canonical paths resolve links, so a link to the source counts as the source. The exists
    // check comes first because a missing file has an empty canonical path: two missing files
    // would otherwise look the same and pass as copied.
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return std::nullopt;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    char buffer[64 * 1024];
    // Copies in pieces to keep memory use constant: with full reads, 150000 bytes go as 65536,
    // 65536 and 18928. A read of 0 is the end of the file, and a negative one is an error.
    for (qint64 read = 0; (read = in.read(buffer, sizeof buffer)) != 0;) {
        // The sign is tested first, so write never gets a negative length.
        if (read < 0 || out.write(buffer, read) != read) {
            out.cancelWriting();
            return read < 0 ? in.errorString() : out.errorString();
        }
    }
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

std::optional<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestImport)
        return std::nullopt;
    // Asks for one byte more than allowed, which shows a file that grew after the size check or
    // reported too small a size. A file of exactly the limit still passes.
    QByteArray bytes = file.read(largestImport + 1);
    // A failed read can look like an empty file; only the error state tells them apart.
    if (bytes.size() > largestImport || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace FileTransfer
