#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class ElidedLabel;
class QPushButton;
class QToolButton;
class Pasteboard;

// The project folder state of the assistants page, which the File Helper panel shows.
struct FileHelperState {
    QString selectedDirectory; // the folder the file map serves
    QString scanningDirectory; // a folder being scanned; empty when none
    qsizetype scannedEntries = 0;
    QString failedDirectory; // a folder whose scan failed or was cut short; empty when none
    bool useGitIgnore = true;
    QStringList customIgnorePatterns;
    QString newPattern;
    QStringList gitIgnorePatterns;
};

// What the panel reports; the page owns the state and answers with a new one.
struct FileHelperActions {
    std::function<void()> onDirectorySelect;
    std::function<void(const QString&)> onAddPattern;
    std::function<void(bool)> onToggleGitIgnore;
    std::function<void(const QString&)> onRemovePattern;
    std::function<void()> onRemoveGitIgnore;
    std::function<void(const QString&)> onNewPatternEdited;
    std::function<void()> onRescan;
};

// The File Helper's folder bar and active filters. It keeps no data: it shows the page's state and calls
// the page for every change.
class FileHelperPanel : public QWidget {
    Q_OBJECT
public:
    FileHelperPanel(FileHelperActions actions, Pasteboard& pasteboard, QWidget* parent = nullptr);

    void setState(const FileHelperState& state);

    // The filter block is shown for custom patterns, or for .gitignore patterns in use.
    static bool showsFilters(const FileHelperState& state);
    // The .gitignore chip's label: with the count in parentheses when there are patterns.
    static QString gitIgnoreChipText(qsizetype patternCount);
    // What the scan line says: a scan running or one that did not finish; empty when neither.
    static QString scanText(const FileHelperState& state);

private:
    void colorFolder();
    QWidget* chip(const QString& text, const QString& removeName, std::function<void()> onRemove);

    FileHelperActions actions_;
    Pasteboard& pasteboard_;
    FileHelperState state_;
    QLabel* folderSymbol_ = nullptr;
    ElidedLabel* folder_ = nullptr;
    QToolButton* copy_ = nullptr;
    QCheckBox* gitIgnore_ = nullptr;
    QLabel* scan_ = nullptr;
    QPushButton* rescan_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QWidget* filters_ = nullptr;
    QHBoxLayout* chips_ = nullptr;
};
