/*
 * Builds the form for one mode and keeps it in step with the view model. Typing goes through edit,
 * which looks the mode up by id, changes a copy and hands it to updateMode; each modesChanged
 * signal leads back through syncLocalCopies and rebuildRows. The syncing_ flag stops text set on
 * that way back from being taken as typing. Application and website rows are rebuilt whole from
 * the model, while the test section keeps its own state in isLoading_ and copied_. Until setModeId
 * names an existing mode, edits have no effect.
 */
#include "modes/ModeDetailView.h"

#include "core/WhenReady.h"
#include "modes/ModeIcons.h"
#include "modes/ModesViewModel.h"
#include "modes/UnifiedSearchView.h"
#include "platform/Icons.h"
#include "platform/Pasteboard.h"
#include "ui/AppTextEditor.h"
#include "ui/AppTextField.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString promptMissing = QStringLiteral("Please add a custom prompt to this mode first.");
const QString testFailed = QStringLiteral("Failed to process test. Please try again.");

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Fonts::shared().bodyBoldFont);
    Theme::followTextColor(label, NamedColor::AppTextSecondary);
    return label;
}

QPushButton* symbolButton(const QString& symbol, const QString& text, const QColor& ink, QWidget* parent) {
    auto* button = new QPushButton(Icons::icon(symbol, ink), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

ModeDetailView::ModeDetailView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form narrows to its area: it scrolls down, never sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    // The form stands on the page like the list beside it (setWidget turned the fill on).
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* headerIcon = new QLabel(page);
    Theme::followSymbol(headerIcon, QStringLiteral("square.and.pencil"), {18, 18}, NamedColor::AppAccentText);
    auto* title = new QLabel(QStringLiteral("Style Configuration"), page);
    title->setFont(Fonts::shared().title3BoldFont);
    header->addWidget(headerIcon);
    header->addWidget(title);
    header->addStretch(1);
    column->addLayout(header);

    // The configuration card.
    auto* card = new QVBoxLayout;
    card->setSpacing(8);
    card->addWidget(sectionLabel(QStringLiteral("Name"), page));
    name_ = new AppTextField(QString(), QStringLiteral("Enter mode name"), page);
    name_->lineEdit()->setAccessibleName(QStringLiteral("Name"));
    card->addWidget(name_);
    card->addWidget(sectionLabel(QStringLiteral("Voice Trigger"), page));
    AppTextField::Options triggerOptions;
    triggerOptions.helpText =
        QStringLiteral("Say this phrase at the start of your recording to activate this style");
    trigger_ =
        new AppTextField(QString(), QStringLiteral("e.g. \"use formal\" — say this to activate the style"),
                         triggerOptions, page);
    trigger_->lineEdit()->setAccessibleName(QStringLiteral("Voice Trigger"));
    card->addWidget(trigger_);
    card->addWidget(sectionLabel(QStringLiteral("Prompt"), page));
    prompt_ = new AppTextEditor(QString(), QStringLiteral("Enter custom prompt for this mode..."), 80,
                                Fonts::shared().bodyFontSize, QString(), page);
    prompt_->editor()->setAccessibleName(QStringLiteral("Prompt"));
    card->addWidget(prompt_);
    card->addWidget(sectionLabel(QStringLiteral("Applications"), page));
    searchView_ = new UnifiedSearchView(services_.search, page);
    card->addWidget(searchView_);
    // The rows have a host of their own so that rebuildRows can hide the whole block when the mode
    // has no entries.
    rowsHost_ = new QWidget(page);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    card->addWidget(rowsHost_);
    column->addLayout(card);

    // The test section.
    auto* test = new QVBoxLayout;
    test->setSpacing(8);
    test->addWidget(sectionLabel(QStringLiteral("Test Your Style Prompt"), page));
    sample_ =
        new AppTextEditor(QString(), QStringLiteral("Type or paste your sample voice transcript text..."), 60,
                          Fonts::shared().bodyFontSize, QString(), page);
    sample_->editor()->setAccessibleName(QStringLiteral("Sample"));
    test->addWidget(sample_);
    test->addSpacing(12);
    run_ = symbolButton(QStringLiteral("play.circle"), QStringLiteral("RUN TEST"), Qt::white, page);
    test->addWidget(run_);
    error_ = new QLabel(page);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #FF3B30;"));
    error_->hide();
    test->addWidget(error_);
    // Heading, output and copy button share one parent, so runTest can hide or show the outcome in
    // a single call.
    result_ = new QWidget(page);
    auto* result = new QVBoxLayout(result_);
    result->setContentsMargins(0, 8, 0, 0);
    result->setSpacing(8);
    result->addWidget(sectionLabel(QStringLiteral("Sample Result:"), result_));
    output_ =
        new AppTextEditor(QString(), QString(), 120, Fonts::shared().bodyFontSize - 2, QString(), result_);
    output_->editor()->setReadOnly(true);
    output_->editor()->setAccessibleName(QStringLiteral("Sample Result"));
    result->addWidget(output_);
    result->addSpacing(12);
    // The transparent icon is only a placeholder; showCopyState supplies the text and the icon in
    // the theme's colour.
    copy_ =
        symbolButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy Output"), Qt::transparent, result_);
    Theme::follow(copy_, [this] { showCopyState(); });
    result->addWidget(copy_);
    result_->hide();
    test->addWidget(result_);
    test->addSpacing(24);
    delete_ = symbolButton(QStringLiteral("trash"), QStringLiteral("DELETE MODE"), Qt::white, page);
    // The style sheet holds a fixed colour value, so it has to be composed again when the theme
    // changes.
    Theme::follow(delete_, [this] {
        delete_->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; "
                           "padding: 8px; }")
                .arg(Theme::color(NamedColor::AppAccentColor, this).name()));
    });
    test->addWidget(delete_);
    column->addLayout(test);
    column->addStretch(1);

    // One alert is made here and reused for each conflict; presentConflict only fills in its
    // texts.
    alert_ = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok, this);
    alert_->setWindowModality(Qt::WindowModal);

    // Single shot, so the "Copied!" state is taken back once per start rather than every 1500 ms.
    copyFeedback_.setSingleShot(true);
    copyFeedback_.setInterval(copyFeedbackMs);
    connect(&copyFeedback_, &QTimer::timeout, this, [this] {
        copied_ = false;
        showCopyState();
    });

    // The guard matters here and in the next two handlers: text put in by syncLocalCopies must not
    // be written back to the model, or an update and its change signal could keep calling each
    // other.
    connect(name_, &AppTextField::textChanged, this, [this](const QString& text) {
        if (!syncing_)
            edit([&text](Mode& mode) { mode.name = text; });
    });
    connect(prompt_, &AppTextEditor::textChanged, this, [this](const QString& text) {
        if (!syncing_)
            edit([&text](Mode& mode) { mode.prompt = text; });
    });
    connect(trigger_, &AppTextField::textChanged, this, [this](const QString& text) {
        if (!syncing_)
            edit([&text](Mode& mode) {
                // An emptied field means no trigger, not an empty one. The text is deliberately
                // left untrimmed in the model: with "use " cut to "use", the next sync would take
                // away the blank just typed before the second word.
                mode.voiceTrigger = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            });
    });
    connect(searchView_, &UnifiedSearchView::addApp, this, &ModeDetailView::addApp);
    connect(searchView_, &UnifiedSearchView::addWebsite, this, &ModeDetailView::addWebsite);
    // Each change to the sample decides anew whether the run button is enabled.
    connect(sample_, &AppTextEditor::textChanged, this, &ModeDetailView::updateTestState);
    connect(run_, &QPushButton::clicked, this, &ModeDetailView::runTest);
    connect(copy_, &QPushButton::clicked, this, &ModeDetailView::copyTestOutput);
    connect(delete_, &QPushButton::clicked, this, &ModeDetailView::deleteRequested);
    // The list carried by the signal is ignored; both calls fetch the mode again by id, so
    // reordered or removed modes cannot shift the form to a neighbour.
    connect(&services_.viewModel, &ModeCatalog::modesChanged, this, [this] {
        syncLocalCopies();
        rebuildRows();
    });
    connect(&services_.appIcons, &AppIconService::iconChanged, this, &ModeDetailView::rebuildRows);
    connect(&services_.favicons, &FaviconService::faviconChanged, this, &ModeDetailView::rebuildRows);
    // Button styles and row images are made with fixed colours, so both are produced again for the
    // new theme.
    Theme::follow(this, [this] {
        updateTestState();
        rebuildRows();
    });
}

// An id that no mode has removes the rows and turns later edits into no-ops, but leaves the field
// texts as they were.
void ModeDetailView::setModeId(const QUuid& id) {
    modeId_ = id;
    syncLocalCopies();
    rebuildRows();
}

// Looks the mode up afresh on each call and returns a copy. Changing the copy does nothing to the
// model until it is passed to write.
std::optional<Mode> ModeDetailView::current() const {
    for (const Mode& mode : services_.viewModel.modes()) {
        if (mode.id == modeId_)
            return mode;
    }
    return std::nullopt;
}

void ModeDetailView::write(const Mode& mode) {
    services_.viewModel.updateMode(mode);
}

// The change is applied to the mode as it stands now, not to one remembered from an earlier call,
// so fields changed elsewhere in the meantime are kept. If the mode is gone, the change is
// dropped.
void ModeDetailView::edit(const std::function<void(Mode&)>& change) {
    std::optional<Mode> mode = current();
    if (!mode)
        return;
    change(*mode);
    write(*mode);
}

void ModeDetailView::syncLocalCopies() {
    const std::optional<Mode> mode = current();
    if (!mode)
        return;
    // The flag is raised only after the early return, so a missing mode cannot leave it set and
    // silence later typing.
    syncing_ = true;
    name_->setText(mode->name);
    prompt_->setText(mode->prompt);
    trigger_->setText(mode->voiceTrigger.value_or(QString()));
    syncing_ = false;
}

QString ModeDetailView::normalizeDomain(const QString& text) {
    QString domain = text.toLower();
    if (domain.startsWith(QLatin1String("http://")))
        domain.remove(0, 7);
    else if (domain.startsWith(QLatin1String("https://")))
        domain.remove(0, 8);
    if (domain.startsWith(QLatin1String("www.")))
        domain.remove(0, 4);
    const qsizetype slash = domain.indexOf(QLatin1Char('/'));
    return slash < 0 ? domain : domain.left(slash);
}

void ModeDetailView::presentConflict(const QString& title, const QString& message) {
    alert_->setWindowTitle(title);
    alert_->setText(title);
    alert_->setInformativeText(message);
    // open returns at once instead of waiting for the answer, so addEntry finishes while the alert
    // is still on screen.
    alert_->open();
}

// The member pointer picks apps or websites, so both follow the same rules. True means the entry
// was appended and written, which the callers take as the sign to fetch an image. The comparison
// is exact, including case: websites arrive lowercased by normalizeDomain, application names as
// given.
bool ModeDetailView::addEntry(QStringList Mode::*list, const QString& entry, const QString& kind) {
    std::optional<Mode> mode = current();
    if (!mode)
        return false;
    // One entry belongs to one mode: the first other mode that lists it is named in the alert.
    for (const Mode& other : services_.viewModel.modes()) {
        if (other.id != mode->id && (other.*list).contains(entry)) {
            QString title = kind + QStringLiteral(" Already in Use");
            // kind is lowercase for use inside the sentence, so only the title needs a capital:
            // "app" gives "App Already in Use".
            title[0] = title[0].toUpper();
            presentConflict(title, QStringLiteral("The %1 ").arg(kind) + quoted(entry) +
                                       QStringLiteral(" is already configured in the ") + quoted(other.name) +
                                       QStringLiteral(" mode. Each %1 can only be used in one mode to avoid "
                                                      "conflicts.")
                                           .arg(kind));
            return false;
        }
    }
    // An entry this mode already has is refused without an alert, as there is no conflict to
    // explain.
    if ((*mode.*list).contains(entry))
        return false;
    (*mode.*list).append(entry);
    write(*mode);
    return true;
}

void ModeDetailView::addApp(const QString& name) {
    // addEntry stands first so that a refused entry triggers no fetch; an icon already held is not
    // fetched again.
    if (addEntry(&Mode::apps, name, QStringLiteral("app")) && !services_.appIcons.contains(name))
        services_.appIcons.fetchIcon(name);
}

void ModeDetailView::addWebsite(const QString& text) {
    const QString domain = normalizeDomain(text);
    // An empty domain would match nothing and show as a blank row.
    if (domain.isEmpty())
        return;
    if (addEntry(&Mode::websites, domain, QStringLiteral("website")) && !services_.favicons.contains(domain))
        services_.favicons.fetchFavicon(domain);
}

void ModeDetailView::removeApp(const QString& name) {
    // removeAll also clears repeated entries, which stored data could contain even though addEntry
    // refuses them.
    edit([&name](Mode& mode) { mode.apps.removeAll(name); });
}

void ModeDetailView::removeWebsite(const QString& domain) {
    edit([&domain](Mode& mode) { mode.websites.removeAll(domain); });
}

void ModeDetailView::rebuildRows() {
    // A rebuild can be started by a click on a remove button inside one of these rows, by way of
    // the model's change signal. Deleting the row directly would destroy the button while its
    // click is still being handled, hence deleteLater. Taking the row out of the layout and hiding
    // it keeps it from showing beside its replacement until then. The exchange empties rows_
    // first, so the early return below leaves no stale pointers.
    for (QWidget* row : std::exchange(rows_, {})) {
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    const std::optional<Mode> mode = current();
    if (!mode)
        return;
    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
    const QColor red(0xFF, 0x3B, 0x30);
    // Makes one row and records it in rows_, which is what the next rebuild uses to find and
    // remove it.
    const auto addRow = [&](const QPixmap& image, const QString& text, const QString& button,
                            std::function<void()> remove) {
        auto* row = new QWidget(rowsHost_);
        row->setObjectName(QStringLiteral("assignedRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        // The selector by object name limits the background to the row itself; a bare rule would
        // also reach the label and button inside.
        row->setStyleSheet(
            QStringLiteral("#assignedRow { background: rgba(0,0,0,10); border-radius: 8px; }"));
        auto* layout = new QHBoxLayout(row);
        auto* icon = new QLabel(row);
        icon->setFixedSize(48, 48);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(image);
        auto* label = new QLabel(text, row);
        // Entries are shown literally; with automatic detection, a name containing markup would be
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        auto* removeButton = symbolButton(QStringLiteral("trash"), button, red, row);
        // Application rows have a button with an icon only, so screen readers get "Remove " and
        // the entry; website rows already carry a readable text.
        removeButton->setAccessibleName(button.isEmpty() ? QStringLiteral("Remove ") + text : button);
        removeButton->setFlat(true);
        connect(removeButton, &QPushButton::clicked, this, std::move(remove));
        layout->addWidget(icon);
        layout->addWidget(label, 1);
        layout->addWidget(removeButton);
        rowsLayout_->addWidget(row);
        rows_.append(row);
    };
    const qreal ratio = devicePixelRatioF();
    for (const QString& app : mode->apps) {
        const QIcon icon = services_.appIcons.requestIconIfMissing(app);
        // The entry is captured by value because the click comes long after this function's copy
        // of the mode is gone. The fallback icon stands in while the real one is absent.
        addRow((icon.isNull() ? AppIconService::fallbackIcon(accent) : icon).pixmap(QSize(40, 40), ratio),
               app, QString(), [this, app] { removeApp(app); });
    }
    for (const QString& site : mode->websites) {
        const QPixmap favicon = services_.favicons.requestIconIfMissing(site);
        // Favicons keep their proportions within 40 by 40: one of 64 by 32 is drawn as 40 by 20.
        addRow(favicon.isNull() ? Icons::pixmap(QStringLiteral("globe"), {20, 20},
                                                Theme::color(NamedColor::AppAccentText, this), ratio)
                                : favicon.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation),
               site, QStringLiteral("Delete"), [this, site] { removeWebsite(site); });
    }
    // An empty host would still take up spacing in the card, so it is hidden.
    rowsHost_->setVisible(!rows_.isEmpty());
}

// Derives the run button from isLoading_ and the sample, and so must be called after either
// changes. Both branches set text, icon and style, so nothing of the previous state is left over.
void ModeDetailView::updateTestState() {
    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
    // A sample of blanks only counts as empty, matching the trimming in runTest.
    run_->setEnabled(!isLoading_ && !sample_->text().trimmed().isEmpty());
    if (isLoading_) {
        run_->setText(QStringLiteral("TESTING"));
        run_->setIcon(QIcon());
        run_->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; "
                           "padding: 8px; }")
                .arg(Theme::color(NamedColor::AppAccentText, this).name()));
    } else {
        run_->setText(QStringLiteral("RUN TEST"));
        run_->setIcon(Icons::icon(QStringLiteral("play.circle"), Qt::white));
        QColor fill = accent;
        fill.setAlphaF(0.8f);
        // The fill is written with its alpha, since the default colour name would drop it: 0.8
        // becomes cc in front of the colour digits.
        run_->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; "
                           "padding: 8px; } QPushButton:disabled { color: rgba(255,255,255,120); }")
                .arg(fill.name(QColor::HexArgb)));
    }
}

void ModeDetailView::runTest() {
    const std::optional<Mode> mode = current();
    // The disabled button does not cover direct calls to this method, so a run in progress is
    // checked here too. At most one run is open at a time.
    if (!mode || isLoading_)
        return;
    if (mode->prompt.isEmpty()) {
        error_->setText(promptMissing);
        error_->show();
        return;
    }
    // The previous outcome is cleared before the new run starts, so an old result or error is not
    // mistaken for the new one.
    error_->hide();
    error_->clear();
    result_->hide();
    // Set before updateTestState, which reads it, and before the run is handed off, so that the
    // reply's reset comes last.
    isLoading_ = true;
    output_->setText(QString());
    updateTestState();
    const QString sample = sample_->text().trimmed();
    // The run gets the trimmed sample and the mode as read at the start of this method. On failure
    // the user sees one fixed message; the details in the ProviderError are not shown.
    whenReady(this, services_.testRun(sample, *mode),
              [this](const std::expected<QString, ProviderError>& reply) {
                  if (reply) {
                      output_->setText(*reply);
                      result_->show();
                  } else {
                      error_->setText(testFailed);
                      error_->show();
                  }
                  // Reset after both outcomes, since otherwise a failed run would leave the button
                  // disabled for good.
                  isLoading_ = false;
                  updateTestState();
              });
}

void ModeDetailView::copyTestOutput() {
    services_.pasteboard.clear();
    services_.pasteboard.setText(output_->text());
    // The state lasts 1500 ms from the first press: a second press at 1000 ms copies again, but
    // the label still reverts at 1500 ms.
    copied_ = true;
    showCopyState();
    // A second press keeps the first one's take-down.
    if (!copyFeedback_.isActive())
        copyFeedback_.start();
}

// Text and icon are both chosen from copied_, so they cannot disagree whether a press, the timer
// or the theme leads here.
void ModeDetailView::showCopyState() {
    // Also on a scheme switch, so the icon takes the new accent whichever of the two it shows.
    copy_->setText(copied_ ? QStringLiteral("Copied!") : QStringLiteral("Copy Output"));
    copy_->setIcon(
        Icons::icon(copied_ ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc"),
                    Theme::color(NamedColor::AppAccentText, copy_)));
}
