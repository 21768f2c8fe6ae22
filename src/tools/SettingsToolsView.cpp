/*
 * Builds the Assistants page, a column of cards with one switch per tool, and keeps it in step
 * with the settings store and the project indexer. A user's flip of a switch passes from the row
 * through a provider check to the page's handler, which stores it. The file helper's panel calls
 * back into the page, which changes its one FileHelperState, saves or scans as needed, and sends
 * the whole state back through publish(). Indexer signals end in that same state. Showing the page
 * reloads the state at once and the switches one event-loop turn later.
 */
#include "tools/SettingsToolsView.h"

#include "platform/Icons.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "tools/ApiKeyRequiredView.h"
#include "tools/FilesManager.h"
#include "tools/ProjectIndex.h"
#include "tools/ToolSettingsStore.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

std::optional<QString> ToolsEnvironment::askForFolder(QWidget* parent) {
    const QString folder = QFileDialog::getExistingDirectory(parent, QObject::tr("Select"));
    // The dialog reports a cancel as an empty string.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

// The order here is the order of the cards. The ids are also the keys for commandLine(), the
// provider lookup and the settings store, so renaming one cuts the tool off from its stored
// switch. The switches start off until refreshTools() fills in the stored values.
QList<Tool> Tool::catalogue() {
    const auto tool = [](const char* id, const QString& name, const QString& description, const char* icon,
                         const QString& hotkey, const char* command) {
        // Designated initializers must follow the order in which Tool declares its fields.
        return Tool{.id = id,
                    .name = name,
                    .description = description,
                    .icon = icon,
                    .hotkey = hotkey,
                    .apiKey = {},
                    .voiceCommand = command,
                    .isEnabled = false,
                    .includeSources = false};
    };
    return {
        tool("perplexity", QObject::tr("Perplexity"),
             QObject::tr("Web search AI assistant for researching and troubleshooting."), "network",
             QStringLiteral("\u2318P"), "tolva perplexity"),
        tool("assistant", QObject::tr("Assistant"), QObject::tr("General-purpose AI assistant for any task."),
             "shareplay", {}, "tolva assistant"),
        tool("ai_edit", QObject::tr("AI Edit"), QObject::tr("AI powered editing for code and content."),
             "wand.and.sparkles.inverse", {}, "tolva edit"),
        tool("file_helper", QObject::tr("File Helper"),
             QObject::tr("Produce project file maps [tolva filemap] for AI and enable automatic file-path "
                         "matching in transcriptions."),
             "questionmark.folder", {}, ""),
        tool("return_mode", QObject::tr("Return Mode"),
             QObject::tr("Automatically hits Enter after pasting transcription text."), "return", {}, ""),
    };
}

namespace {

QLabel* text(const QString& shown, const QFont& font, NamedColor color, QWidget* parent) {
    auto* label = new QLabel(shown, parent);
    // Without a fixed format QLabel guesses, and would render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    Theme::followTextColor(label, color);
    return label;
}

} // namespace

// The phrases passed for %1 repeat the voiceCommand values of the catalogue, so a changed command
// must be changed in both places. They stay outside the translated text, where a translation
// cannot alter them. An unknown id gives an empty string, for which the constructor adds no label.
QString SettingsToolRow::commandLine(const QString& toolId) {
    if (toolId == "perplexity")
        return QObject::tr(
                   "Say \"%1\" at any point in your dictation \u2014 everything after it will be routed to "
                   "Perplexity and the results returned.")
            .arg("tolva perplexity");
    if (toolId == "assistant")
        return QObject::tr(
                   "Say \"%1\" at any point in your dictation \u2014 everything after will be processed "
                   "and replaced with the Assistant's response.")
            .arg("tolva assistant");
    if (toolId == "ai_edit")
        return QObject::tr(
                   "Ideal for fast, intelligent refactoring directly in your workflow. Just highlight any "
                   "text and say \"%1\", followed by your instruction (e.g., fix logic, reword, "
                   "reformat).")
            .arg("tolva edit");
    if (toolId == "return_mode")
        return QObject::tr(
            "Automatically presses Enter after pasting transcription text. Perfect for AI chat "
            "interfaces and code editors where you want to submit immediately.");
    if (toolId == "file_helper")
        return QObject::tr("Warning: Large directories may slow down indexing and transcription processing. "
                           "Always use a properly formatted .gitignore in large projects");
    return {};
}

// The parameters tool and onChange are moved from in the initializer list, so the body must read
// the members tool_ and onChange_ instead.
SettingsToolRow::SettingsToolRow(Tool tool, ToolsEnvironment& environment, FileHelperActions fileActions,
                                 ChangeHandler onChange, QWidget* parent)
    : QWidget(parent), tool_(std::move(tool)), environment_(environment), onChange_(std::move(onChange)) {
    const Fonts& fonts = Fonts::shared();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* symbol = new QLabel(this);
    Theme::followSymbol(symbol, tool_.icon, {24, 24}, NamedColor::AppAccentText);
    symbol->setFixedSize(40, 40);
    symbol->setAlignment(Qt::AlignCenter);
    header->addWidget(symbol, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(text(tool_.name, fonts.bodyBoldFont, NamedColor::AppTextPrimary, this));
    auto* description = text(tool_.description, fonts.captionFont, NamedColor::AppTextSecondary, this);
    description->setMaximumWidth(500);
    titles->addWidget(description);
    header->addLayout(titles, 1);
    switch_ = new AccentSwitch(this);
    switch_->setCheckable(true);
    switch_->setAccessibleName(tool_.name);
    header->addWidget(switch_, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* under = new QVBoxLayout;
    // 52 is the symbol's width of 40 plus the header's spacing of 12, which lines this part up
    // with the titles.
    under->setContentsMargins(52, 0, 0, 0);
    under->setSpacing(8);
    // Other rows leave panel_ null, which is why setFileHelperState() and sync() test it.
    if (tool_.id == "file_helper") {
        panel_ = new FileHelperPanel(std::move(fileActions), environment_.pasteboard, this);
        panel_->setContentsMargins(0, 0, 20, 0);
        under->addWidget(panel_);
    }
    const QString line = commandLine(tool_.id);
    if (tool_.id == "perplexity") {
        auto* row = new QHBoxLayout;
        auto* command = text(line, fonts.captionFont, NamedColor::AppAccentText, this);
        command->setFixedWidth(220);
        row->addWidget(command);
        row->addStretch();
        includeSources_ = new QCheckBox(tr("Include Sources"), this);
        includeSources_->setFont(fonts.captionFont);
        row->addWidget(includeSources_);
        under->addLayout(row);
        // clicked, unlike toggled, is not emitted by setChecked(), so sync() can set the box
        // without writing to the store. This option goes straight to the store and bypasses
        // onChange_.
        connect(includeSources_, &QCheckBox::clicked, this, [this](bool on) {
            tool_.includeSources = on;
            environment_.store.setPerplexityIncludeSources(on);
        });
    } else if (!line.isEmpty()) {
        auto* command = text(line, fonts.captionFont, NamedColor::AppAccentText, this);
        command->setMaximumWidth(500);
        under->addWidget(command);
    }
    column->addLayout(under);

    // Any change of the switch that the row did not make itself is the user's, also one made through the
    // accessibility bus, which toggles without a click.
    connect(switch_, &AccentSwitch::toggled, this, [this](bool on) {
        if (updatingSwitch_)
            return;
        // Puts the switch back to the state held in tool_ before the request is handled. Flipping
        // an off tool on thus shows off again during the provider check, and only accept(true)
        // turns it on. The nested toggled signal this causes is stopped by the test above.
        sync(); // the tool decides, not the switch
        userSwitched(on);
    });
    sync();
}

// Switching off, and switching on a tool that needs no provider, takes effect at once. Switching
// on any other tool waits for the provider's answer, and until then further flips are dropped,
// those to off included.
void SettingsToolRow::userSwitched(bool on) {
    if (checking_)
        return; // a provider check is under way; clicks wait for its answer
    const auto provider = ToolProviders::requiredProvider(tool_.id);
    if (!on || !provider) {
        accept(on);
        return;
    }
    checking_ = true;
    // The answer may come after the row is gone; the pointer is then null and no member is
    // touched.
    const QPointer<SettingsToolRow> self(this);
    ToolProviders::hasRequiredProvider(tool_.id, environment_.keychain, environment_.defaults)
        .then(this, [self, provider = *provider](bool verified) {
            if (!self)
                return;
            // Reset before the outcome is looked at, since a flag left set would make the row
            // ignore its switch from then on.
            self->checking_ = false;
            if (verified) {
                self->accept(true);
                return;
            }
            // Nothing has to be undone here: the switch was put back before the check began and
            // tool_ was not changed.
            auto* sheet = new ApiKeyRequiredView(provider.name, provider.id, self->environment_.defaults,
                                                 self->environment_.openSettingsTab, self);
            // Without this each refusal would leave a closed sheet behind for as long as the row
            // lives.
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        });
}

void SettingsToolRow::accept(bool on) {
    // Read before the assignment, because the handler is given the old state too.
    const bool previous = tool_.isEnabled;
    tool_.isEnabled = on;
    sync();
    // Only these three have a spoken command to hand over; the other tools pass an empty one.
    const bool speaks = tool_.id == "perplexity" || tool_.id == "assistant" || tool_.id == "ai_edit";
    onChange_(tool_, speaks ? tool_.voiceCommand : QString(), previous);
}

// Shows a state without calling onChange_, so values read from the store are not written back to
// it. A provider check under way is not stopped and can still switch the tool on afterwards.
void SettingsToolRow::setEnabledShown(bool on) {
    tool_.isEnabled = on;
    sync();
}

void SettingsToolRow::setIncludeSourcesShown(bool on) {
    tool_.includeSources = on;
    sync();
}

void SettingsToolRow::setFileHelperState(const FileHelperState& state) {
    if (panel_)
        panel_->setState(state);
}

void SettingsToolRow::sync() {
    {
        // setChecked() emits toggled before it returns, so the flag has to be set around just this
        // call. The rollback restores its former value at the end of the block.
        const QScopedValueRollback updating(updatingSwitch_, true);
        switch_->setChecked(tool_.isEnabled);
    }
    if (includeSources_)
        includeSources_->setChecked(tool_.includeSources);
    if (panel_)
        panel_->setVisible(tool_.isEnabled);
}

SettingsToolsView::SettingsToolsView(ToolsEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, PageTitle::top, 16, 16);
    column->setSpacing(12);
    column->addWidget(new PageTitle(QStringLiteral("hands.and.sparkles"), tr("Assistants"), content));
    column->addWidget(
        text(tr("Smart tools that respond to your voice. Say the command during dictation to trigger "
                "instant research, editing, or assistance."),
             Fonts::shared().bodyFont, NamedColor::AppTextSecondary, content));

    // These initializers are positional and must match the field order of FileHelperActions.
    // Several share a signature, so swapping two of them would still compile. The one that sets
    // newPattern only records the text and does not publish.
    const FileHelperActions actions{
        [this] { onDirectorySelect(); },
        [this](const QString& pattern) { onAddPattern(pattern); },
        [this](bool on) { onToggleGitIgnore(on); },
        [this](const QString& pattern) { onRemovePattern(pattern); },
        [this] { onRemoveGitIgnore(); },
        [this](const QString& pattern) { state_.newPattern = pattern; },
        [this] { onRescan(); },
    };
    for (const Tool& tool : Tool::catalogue()) {
        auto* row = new SettingsToolRow(
            tool, environment_, actions,
            [this](const Tool& changed, const QString&, bool) {
                // Reached through accept() alone, so only changes that passed the provider check
                // are stored.
                environment_.store.setToolEnabled(changed.id, changed.isEnabled);
            },
            content);
        rows_ << row;
        column->addWidget(row);
    }
    column->addStretch();
    scroll->setWidget(content);

    connect(&environment_.indexer, &ProjectIndexer::progress, this,
            [this](const QString& root, qsizetype found) {
                // Counts for a folder other than the one shown as scanning are dropped.
                if (root != state_.scanningDirectory)
                    return;
                state_.scannedEntries = found;
                publish();
            });
    connect(&environment_.indexer, &ProjectIndexer::finished, this, &SettingsToolsView::scanFinished);
}

// Gives nullptr for an id without a card; callers must test for it, as publish() does.
SettingsToolRow* SettingsToolsView::row(const QString& toolId) const {
    for (SettingsToolRow* row : rows_) {
        if (row->tool().id == toolId)
            return row;
    }
    return nullptr;
}

void SettingsToolsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadOnAppearance();
    // Runs once control is back in the event loop, so the store reads and provider checks do not
    // hold up the show event. With the page as context, the call is dropped if the page is
    // destroyed first.
    QTimer::singleShot(0, this, &SettingsToolsView::refreshTools);
}

void SettingsToolsView::loadOnAppearance() {
    if (const auto folder = environment_.files.getSetting("selectedDirectory"))
        state_.selectedDirectory = *folder;
    const QString scanning = environment_.indexer.scanningRoot();
    // The count is reset only when the folder differs, so coming back to the page in the middle of
    // a scan keeps the number reached so far.
    if (scanning != state_.scanningDirectory)
        state_.scannedEntries = 0;
    state_.scanningDirectory = scanning;
    // The indexer names an unfinished folder only while no scan runs, so a folder is not shown as
    // scanning and failed at once.
    state_.failedDirectory = environment_.indexer.unfinishedRoot().value_or(QString());
    const FilesManager::IgnoreSettings ignore = environment_.files.loadIgnoreSettings();
    state_.useGitIgnore = ignore.useGitIgnore;
    state_.customIgnorePatterns = ignore.customPatterns;
    // Written at each appearance, whatever value was stored before.
    environment_.files.saveSetting("autoIncludeFilePath", "true");
    if (state_.useGitIgnore && !state_.selectedDirectory.isEmpty())
        reloadGitIgnore();
    publish();
}

void SettingsToolsView::refreshTools() {
    for (SettingsToolRow* row : rows_) {
        const QString id = row->tool().id;
        const bool enabled = environment_.store.isToolEnabled(id);
        // The stored value is shown right away; a tool whose provider turns out unverified is
        // switched off when the answer arrives.
        row->setEnabledShown(enabled);
        if (id == "perplexity")
            row->setIncludeSourcesShown(environment_.store.perplexityIncludeSources());
        if (!enabled || !ToolProviders::requiredProvider(id))
            continue;
        // Page and row are guarded separately: the page is the continuation's context, the row is
        // watched by this pointer. The store is corrected even when the row is gone.
        const QPointer<SettingsToolRow> target(row);
        ToolProviders::hasRequiredProvider(id, environment_.keychain, environment_.defaults)
            .then(this, [this, target, id](bool verified) {
                if (verified)
                    return;
                qInfo().noquote() << "[SettingsToolsView]" << id << ": force-disabled (missing API key)";
                environment_.store.setToolEnabled(id, false);
                if (target)
                    target->setEnabledShown(false);
            });
    }
}

void SettingsToolsView::onDirectorySelect() {
    // An unset chooseFolder is treated like a cancelled dialog, and the current folder stays.
    const auto folder = environment_.chooseFolder ? environment_.chooseFolder(this) : std::nullopt;
    if (!folder)
        return;
    startScan(*folder);
}

// Tries the failed folder again with the ignore rules as they are now, not those of the failed
// attempt.
void SettingsToolsView::onRescan() {
    if (!state_.failedDirectory.isEmpty())
        startScan(state_.failedDirectory);
}

// The folder is named as the file map's once its scan is written; until then the previous one is.
void SettingsToolsView::startScan(const QString& folder) {
    environment_.indexer.start(folder, state_.useGitIgnore, state_.customIgnorePatterns);
    // Read back from the indexer after start(), because progress signals are matched against this
    // name.
    state_.scanningDirectory = environment_.indexer.scanningRoot();
    state_.scannedEntries = 0;
    // Called from onRescan(), folder refers to this very string, so it must not be used from here
    // on.
    state_.failedDirectory.clear();
    publish();
}

void SettingsToolsView::scanFinished(const QString& root, bool written) {
    state_.scanningDirectory.clear();
    // The folder the rows are of, as written with them.
    state_.selectedDirectory = environment_.files.getSetting("selectedDirectory").value_or(QString());
    // Must follow the assignment of selectedDirectory, which reloadGitIgnore() reads. After a
    // failed scan the previous folder is still the stored one, so its patterns stay.
    if (written && state_.useGitIgnore)
        reloadGitIgnore();
    // A failed root is kept for onRescan(); a written one clears the failure.
    state_.failedDirectory = written ? QString() : root;
    publish();
}

// Entering "  *.log " stores "*.log"; entering it again adds and saves nothing, but still empties
// the input. No scan is started here, so a new pattern first counts at the next one.
void SettingsToolsView::onAddPattern(const QString& entered) {
    const QString pattern = entered.trimmed();
    if (!pattern.isEmpty() && !state_.customIgnorePatterns.contains(pattern)) {
        state_.customIgnorePatterns << pattern;
        saveIgnoreSettings();
    }
    state_.newPattern.clear();
    publish();
}

void SettingsToolsView::onToggleGitIgnore(bool on) {
    state_.useGitIgnore = on;
    saveIgnoreSettings();
    // Switching on without a chosen folder also ends with an empty list, as there is no .gitignore
    // to read.
    if (on && !state_.selectedDirectory.isEmpty())
        reloadGitIgnore();
    else
        state_.gitIgnorePatterns.clear();
    publish();
}

void SettingsToolsView::onRemovePattern(const QString& pattern) {
    state_.customIgnorePatterns.removeAll(pattern);
    saveIgnoreSettings();
    publish();
}

// Ends in the same state as onToggleGitIgnore(false); the .gitignore file itself is not touched.
void SettingsToolsView::onRemoveGitIgnore() {
    state_.useGitIgnore = false;
    saveIgnoreSettings();
    state_.gitIgnorePatterns.clear();
    publish();
}

void SettingsToolsView::saveIgnoreSettings() {
    environment_.files.saveIgnoreSettings(state_.useGitIgnore, state_.customIgnorePatterns);
}

// The patterns read here only fill the state shown by the panel: startScan() hands the indexer the
// flag, not this list. A missing file replaces earlier patterns with none.
void SettingsToolsView::reloadGitIgnore() {
    if (!state_.selectedDirectory.isEmpty())
        state_.gitIgnorePatterns = ProjectIndex::readGitIgnore(state_.selectedDirectory);
}

// Sends the complete state rather than a difference, so an operation can change several fields and
// publish once at its end.
void SettingsToolsView::publish() {
    if (SettingsToolRow* fileHelper = row("file_helper"))
        fileHelper->setFileHelperState(state_);
}
