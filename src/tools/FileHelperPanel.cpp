/*
 * Shows a FileHelperState as a folder bar, a scan line, a pattern field and a row of filter chips,
 * and turns clicks and typing into callbacks. The constructor builds and connects the widgets,
 * then applies a default state. Each later setState stores a copy, which the handlers and the
 * theme colouring read afterwards, and rebuilds the chips. User changes go out through the actions
 * and show as settled once a new state comes in.
 */
#include "tools/FileHelperPanel.h"

#include "platform/Icons.h"
#include "platform/Pasteboard.h"
#include "tools/ProjectIndex.h"
#include "ui/ElidedLabel.h"
#include "ui/FormText.h"
#include "ui/SchemeFollow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// onRescan and onNewPatternEdited may be left empty; the other actions are called unchecked and
// must be set, as an empty std::function throws. The pasteboard is held by reference and must
// outlive the panel.
FileHelperPanel::FileHelperPanel(FileHelperActions actions, Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), pasteboard_(pasteboard) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(12);
    // White on the accent, in either scheme (the style's own button face would hide the white symbol).
    auto* select = new QPushButton(Icons::icon("folder", Qt::white), tr("Select"), this);
    select->setFont(Theme::systemFont(12, QFont::Medium));
    // The accent is looked up inside the lambda, so a rerun picks up the current scheme's colour.
    Theme::followStyleSheet(select, [select] {
        return QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px; "
                              "padding: 4px 10px; }")
            .arg(Theme::color(NamedColor::AppAccentColor, select).name());
    });
    bar->addWidget(select);
    folderSymbol_ = new QLabel(this);
    Theme::followSymbol(folderSymbol_, "folder.fill", QSize(12, 12), NamedColor::AppTextSecondary);
    bar->addWidget(folderSymbol_);
    // The folder's name is the user's: plain text on one line, cut with "…".
    folder_ = new ElidedLabel({}, 1, this);
    folder_->setFont(Fonts::shared().captionFont);
    // colorFolder reads state_, so a recolouring keeps the difference between a chosen folder and
    // none.
    Theme::follow(folder_, [this] { colorFolder(); });
    bar->addWidget(folder_, 1);
    copy_ = new QToolButton(this);
    Theme::followIcon(copy_, "doc.on.doc", NamedColor::AppTextSecondary);
    copy_->setAutoRaise(true);
    copy_->setAccessibleName(tr("Copy full path"));
    copy_->setToolTip(tr("Copy full path"));
    bar->addWidget(copy_);
    gitIgnore_ = new QCheckBox(tr("Use .gitignore"), this);
    gitIgnore_->setFont(Fonts::shared().captionFont);
    bar->addWidget(gitIgnore_);
    column->addLayout(bar);

    auto* scanRow = new QHBoxLayout;
    scan_ = new QLabel(this);
    // The line contains a folder name, which must not be interpreted as markup.
    scan_->setTextFormat(Qt::PlainText);
    scan_->setWordWrap(true);
    scan_->setFont(Fonts::shared().captionFont);
    scanRow->addWidget(scan_, 1);
    rescan_ = new QPushButton(tr("Rescan"), this);
    scanRow->addWidget(rescan_);
    column->addLayout(scanRow);

    pattern_ = new QLineEdit(this);
    pattern_->setPlaceholderText(tr("Add an ignore pattern and press Return"));
    pattern_->setAccessibleName(tr("Ignore pattern"));
    column->addWidget(pattern_);

    filters_ = new QWidget(this);
    auto* filterColumn = new QVBoxLayout(filters_);
    filterColumn->setContentsMargins(0, 0, 0, 0);
    filterColumn->setSpacing(6);
    auto* title = new QLabel(tr("Active Filters"), filters_);
    title->setFont(Fonts::shared().captionFont);
    filterColumn->addWidget(title);
    auto* scroll = new QScrollArea(filters_);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(32);
    auto* chipRow = new QWidget(scroll);
    chips_ = new QHBoxLayout(chipRow);
    chips_->setContentsMargins(0, 1, 0, 1);
    chips_->setSpacing(6);
    scroll->setWidget(chipRow);
    filterColumn->addWidget(scroll);
    column->addWidget(filters_);

    connect(select, &QPushButton::clicked, this, [this] { actions_.onDirectorySelect(); });
    connect(rescan_, &QPushButton::clicked, this, [this] {
        if (actions_.onRescan)
            actions_.onRescan();
    });
    connect(copy_, &QToolButton::clicked, this, [this] {
        pasteboard_.clear();
        // The full path is copied, though the label shows only the folder's name.
        pasteboard_.setText(state_.selectedDirectory);
    });
    // Listens to clicked, which setChecked does not emit, so setState cannot trigger the action.
    // With .gitignore in use, a click passes false while the box returns to checked until a state
    // with false arrives.
    connect(gitIgnore_, &QCheckBox::clicked, this, [this](bool on) {
        gitIgnore_->setChecked(state_.useGitIgnore); // follows the page, not the click
        actions_.onToggleGitIgnore(on);
    });
    // textEdited fires for typing but not for setText, so a pattern coming from the page is not
    // reported back to it.
    connect(pattern_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (actions_.onNewPatternEdited)
            actions_.onNewPatternEdited(text);
    });
    // The field is not cleared here; it empties when the next state carries an empty newPattern.
    connect(pattern_, &QLineEdit::returnPressed, this, [this] { actions_.onAddPattern(pattern_->text()); });
    // Must come last, since it touches the widgets created above. The default state has no folder
    // and no scan, so the scan line, both folder buttons and the filters start hidden.
    setState({});
}

bool FileHelperPanel::showsFilters(const FileHelperState& state) {
    return !state.customIgnorePatterns.isEmpty() ||
           (state.useGitIgnore && !state.gitIgnorePatterns.isEmpty());
}

QString FileHelperPanel::gitIgnoreChipText(qsizetype patternCount) {
    return patternCount > 0 ? QStringLiteral(".gitignore (%1)").arg(patternCount)
                            : QStringLiteral(".gitignore");
}

// A running scan takes precedence over an earlier failure. After a failure the text depends on
// whether a folder is still selected: with "a" selected and "b" failed, it says that "b" did not
// finish and "a" is still served.
QString FileHelperPanel::scanText(const FileHelperState& state) {
    if (!state.scanningDirectory.isEmpty())
        return tr("Scanning %1… %2 found")
            .arg(ProjectIndex::folderName(state.scanningDirectory), QLocale().toString(state.scannedEntries));
    if (state.failedDirectory.isEmpty())
        return {};
    const QString failed =
        tr("The scan of %1 did not finish.").arg(ProjectIndex::folderName(state.failedDirectory));
    if (state.selectedDirectory.isEmpty())
        return failed + " " + tr("The file map is empty.");
    return failed + " " +
           tr("The file map still serves %1.").arg(ProjectIndex::folderName(state.selectedDirectory));
}

void FileHelperPanel::setState(const FileHelperState& state) {
    state_ = state;
    scan_->setText(scanText(state));
    scan_->setVisible(!scan_->text().isEmpty());
    // Offered only after a failure, and not while another scan runs.
    rescan_->setVisible(state.scanningDirectory.isEmpty() && !state.failedDirectory.isEmpty());
    const bool chosen = !state.selectedDirectory.isEmpty();
    QFont font = Fonts::shared().captionFont;
    font.setItalic(!chosen);
    folder_->setFont(font);
    folder_->setFullText(chosen ? ProjectIndex::folderName(state.selectedDirectory)
                                : tr("No directory selected"));
    colorFolder();
    folderSymbol_->setVisible(chosen);
    copy_->setVisible(chosen);
    gitIgnore_->setChecked(state.useGitIgnore);
    // Setting the same text again would move the cursor to the end, disturbing someone typing in
    // the middle when the page echoes the edit.
    if (pattern_->text() != state.newPattern)
        pattern_->setText(state.newPattern);

    // takeAt hands over the layout item but not its widget, so both are deleted; the closing
    // stretch has no widget, and deleting null does nothing. This runs before the early return so
    // that no old chips remain in a hidden block.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    filters_->setVisible(showsFilters(state));
    if (!showsFilters(state))
        return;
    // Can appear with no .gitignore patterns when a custom pattern keeps the block visible; the
    // chip then has no count.
    if (state.useGitIgnore)
        chips_->addWidget(chip(gitIgnoreChipText(state.gitIgnorePatterns.size()), tr("Remove .gitignore"),
                               [this] { actions_.onRemoveGitIgnore(); }));
    // The pattern is captured by value, because the click is handled later and this state may be
    // gone by then.
    for (const QString& pattern : state.customIgnorePatterns)
        chips_->addWidget(chip(pattern, tr("Remove %1").arg(pattern),
                               [this, pattern] { actions_.onRemovePattern(pattern); }));
    // Takes up the spare width, keeping the chips together at the leading edge.
    chips_->addStretch();
}

void FileHelperPanel::colorFolder() {
    const bool chosen = !state_.selectedDirectory.isEmpty();
    FormText::setTextColor(
        folder_, Theme::color(chosen ? NamedColor::AppTextPrimary : NamedColor::AppTextSecondary, folder_));
}

QWidget* FileHelperPanel::chip(const QString& text, const QString& removeName,
                               std::function<void()> onRemove) {
    // Created without a parent: the caller must add it to a layout, which gives it one.
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(6, 3, 3, 3);
    row->setSpacing(3);
    auto* label = new QLabel(text, frame);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::systemFont(9));
    row->addWidget(label);
    auto* remove = new QToolButton(frame);
    Theme::followIcon(remove, "xmark", NamedColor::AppTextSecondary);
    remove->setAutoRaise(true);
    // The button shows only a symbol, so assistive tools need the name to tell which filter it
    // removes.
    remove->setAccessibleName(removeName);
    row->addWidget(remove);
    // Queued: the handler rebuilds the chips, this one included.
    connect(
        remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); },
        Qt::QueuedConnection);
    return frame;
}
