/*
 * Builds the Import screen and keeps it in step with its TranscribeFileModel. Widgets pass user
 * input to the model and mostly leave their own look alone; the model's changed signal then leads
 * to refresh(), which rewrites the controls and both panels from the model's state. The same
 * function opens the format sheet, the key prompt and the error alert when the model asks for
 * them. Since it can run again while one of these is up, sheet_, apiKeyShown_ and alertShown_ keep
 * each from opening twice.
 */
#include "filetranscription/views/TranscribeFileView.h"

#include "core/Languages.h"
#include "filetranscription/FileImport.h"
#include "filetranscription/views/TranscribeFileParts.h"
#include "platform/Clock.h"
#include "platform/Icons.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace TranscribeFileParts;

// The parameter has been moved from by the time the body runs, so the services are read from
// environment_.
TranscribeFileView::TranscribeFileView(Environment environment, Clock& clock, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    model_ = new TranscribeFileModel(environment_.services, clock, this);
    // The callback uses format_, which does not exist yet; that works because the timer is started
    // only by refresh(), after the widgets are built. The frame number just counts up and is set
    // back to 0 when the spinner is started.
    spinnerTimer_ = clock.makeTimer(
        [this] {
            ++spinnerFrame_;
            format_->setIcon(
                spinnerIcon(spinnerFrame_, named(NamedColor::AppAccentText, this), devicePixelRatioF()));
        },
        true);
    // Without this Qt would not paint the window colour that refresh() puts into the palette.
    setAutoFillBackground(true);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, PageTitle::top, 16, 36);
    page->setSpacing(14);

    // Header.
    page->addWidget(
        new PageTitle(QStringLiteral("arrow.up.circle"), QStringLiteral("Upload & Transcribe"), this));
    auto* subtitle =
        new QLabel(QStringLiteral("Drop an audio or video file below to transcribe it locally. Supports "
                                  "WAV, MP3, M4A, AIFF, MP4, MOV, and more."),
                   this);
    subtitle->setWordWrap(true);
    Theme::followStyleSheet(subtitle, [this] {
        return QStringLiteral("color: %1;").arg(named(NamedColor::AppTextSecondary, this).name());
    });
    page->addWidget(subtitle);

    // Options.
    auto* options = new QHBoxLayout;
    language_ = new QComboBox(this);
    language_->setAccessibleName(QStringLiteral("Language"));
    language_->setFixedWidth(140);
    // Each row carries its language code as item data, which the handler below reads and refresh()
    // searches.
    for (const QString& code : Languages::commonCodes())
        language_->addItem(Languages::name(code), code);
    // Connected after the rows are added: the first row added to an empty combo box becomes
    // current and emits this signal, which would overwrite the model's language.
    connect(language_, &QComboBox::currentIndexChanged, this,
            [this](int index) { model_->setSelectedSourceLanguage(language_->itemData(index).toString()); });
    translate_ = new QCheckBox(QStringLiteral("Translate to English"), this);
    translate_->setAccessibleName(translate_->text());
    translate_->setFont(Theme::systemFont(12));
    connect(translate_, &QCheckBox::toggled, this, [this](bool on) { model_->setTranslateToEnglish(on); });
    speakers_ = new QCheckBox(QStringLiteral("Identify speakers"), this);
    speakers_->setAccessibleName(speakers_->text());
    speakers_->setFont(Theme::systemFont(12));
    connect(speakers_, &QCheckBox::toggled, this, [this](bool on) { model_->setIdentifySpeakers(on); });
    modelTag_ = new QLabel(this);
    modelTag_->setFont(Theme::systemFont(11, QFont::Medium));
    Theme::followStyleSheet(modelTag_, [this] {
        return QStringLiteral("color: %1; background: %2; border-radius: 5px; padding: 3px 8px;")
            .arg(named(NamedColor::AppTextSecondary, this).name(),
                 withAlpha(named(NamedColor::AppTextSecondary, this), 0.1).name(QColor::HexArgb));
    });
    auto* models = makeButton(QStringLiteral("View Models"), this);
    // The look of this button depends on no model state, so it is styled here, while refresh()
    // styles the copy and format buttons.
    Theme::follow(models, [models] { styleOutline(models, QStringLiteral("square.3.layers.3d")); });
    connect(models, &QPushButton::clicked, model_, &TranscribeFileModel::openModelsPage);
    options->addWidget(language_);
    options->addWidget(translate_);
    options->addWidget(speakers_);
    options->addStretch();
    options->addWidget(modelTag_);
    options->addWidget(models);
    page->addLayout(options);

    // Input row.
    auto* input = new QHBoxLayout;
    input->setSpacing(16);
    // Both panels keep a reference to the model and read it as they are refreshed, so the model is
    // created before them.
    dropZone_ = new DropZone(*model_, this);
    connect(dropZone_->chooseButton(), &QPushButton::clicked, this, &TranscribeFileView::openFilePicker);
    result_ = new ResultPanel(*model_, this);
    // Equal stretch factors share the width evenly between the two panels.
    input->addWidget(dropZone_, 1);
    input->addWidget(result_, 1);
    page->addLayout(input, 1);

    // Actions.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto* history = makeButton(QStringLiteral("View History"), this);
    Theme::follow(history, [history] { styleOutline(history, QStringLiteral("clock.arrow.circlepath")); });
    connect(history, &QPushButton::clicked, model_, &TranscribeFileModel::openHistory);
    reset_ = new QPushButton(this);
    reset_->setAccessibleName(QStringLiteral("Reset"));
    reset_->setToolTip(QStringLiteral("Reset"));
    reset_->setIcon(
        Icons::icon(QStringLiteral("arrow.clockwise"), named(NamedColor::AppTextSecondary, this)));
    reset_->setFlat(true);
    reset_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // Like the other actions, this only tells the model; the visible result comes back through
    // refresh().
    connect(reset_, &QPushButton::clicked, model_, &TranscribeFileModel::resetResult);
    messageIcon_ = new QLabel(this);
    Theme::followSymbol(messageIcon_, QStringLiteral("exclamationmark.triangle.fill"), QSize(11, 11),
                        NamedColor::AppWarningText);
    message_ = new QLabel(this);
    message_->setAccessibleName(QStringLiteral("Message"));
    message_->setFont(Theme::systemFont(11));
    Theme::followStyleSheet(message_, [this] {
        return QStringLiteral("color: %1;").arg(named(NamedColor::AppTextSecondary, this).name());
    });
    message_->setMinimumWidth(40);
    // The label's width must not depend on its text. With an ordinary policy a long message would
    // push the row wider, and refresh() shortens the message to the width the layout has given.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    copy_ = makeButton(QStringLiteral("Copy Transcription"), this);
    connect(copy_, &QPushButton::clicked, model_, &TranscribeFileModel::copyTranscription);
    format_ = makeButton(QStringLiteral("Format"), this);
    connect(format_, &QPushButton::clicked, model_, &TranscribeFileModel::requestFormatting);
    note_ = makeButton(QStringLiteral("Create Note"), this);
    note_->setFont(Theme::systemFont(12, QFont::Medium));
    connect(note_, &QPushButton::clicked, model_, &TranscribeFileModel::createNote);
    actions->addWidget(history);
    actions->addWidget(reset_);
    actions->addSpacing(10);
    actions->addWidget(messageIcon_);
    actions->addWidget(message_, 1);
    actions->addWidget(copy_);
    actions->addWidget(format_);
    actions->addWidget(note_);
    page->addLayout(actions);

    // refresh() uses the widgets created above without null checks, so both ways of reaching it
    // are set up last.
    connect(model_, &TranscribeFileModel::changed, this, &TranscribeFileView::refresh);
    Theme::follow(this, [this] { refresh(); });
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the
// complete type to delete it.
TranscribeFileView::~TranscribeFileView() = default;

// Each extension is listed in lower and upper case for file systems and dialogs that tell them
// apart; "mp3" adds "*.mp3 *.MP3". The patterns are separated by spaces within the parentheses,
// the form QFileDialog parses.
QString TranscribeFileView::fileFilter() {
    QStringList patterns;
    for (const QString& extension : FileImport::supportedExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return QStringLiteral("Audio or video files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

double TranscribeFileView::shownProgress() const {
    return result_->shownProgress();
}

// The timer runs just while a tidy-up is shown, as refresh() starts and stops it with that state.
bool TranscribeFileView::isSpinnerTurning() const {
    return spinnerTimer_->isActive();
}

// The model is told first, so that the refresh shows the new model's tag and whether it can
// translate.
void TranscribeFileView::selectedModelChanged() {
    model_->selectedModelChanged();
    refresh();
}

// The dialog is opened without blocking and deletes itself on closing. The choice arrives later
// through fileSelected, which a cancelled dialog does not emit, so cancelling leaves the model
// untouched.
void TranscribeFileView::openFilePicker() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Select Audio or Video File"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(fileFilter());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog reports a plain path; it is turned into a file URL, the form in which dropped
    // files reach the model too.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { model_->chooseFile(QUrl::fromLocalFile(path)); });
    dialog->open();
}

// Shows one row per speaker and returns at once; the outcome is handled when the dialog finishes.
// Nothing happens without sheet data or while a sheet is already open.
void TranscribeFileView::showFormatSheet() {
    const auto data = model_->formatSheetData();
    if (!data || sheet_)
        return;
    auto* dialog = new QDialog(this);
    // Marks the sheet as open, so that a refresh() in the meantime does not build a second one.
    sheet_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Format Transcription"));
    dialog->setFixedWidth(420);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    auto* sparkles = new QLabel(dialog);
    Theme::followSymbol(sparkles, QStringLiteral("sparkles"), QSize(18, 18), NamedColor::AppAccentText);
    auto* title = new QLabel(QStringLiteral("Format Transcription"), dialog);
    title->setFont(Theme::systemFont(16, QFont::Bold));
    header->addWidget(sparkles);
    header->addWidget(title);
    header->addStretch();
    column->addLayout(header);
    auto* explanation =
        new QLabel(QStringLiteral("Enter speaker names below (optional). The transcription will be "
                                  "formatted with proper punctuation, sentence breaks, grammar "
                                  "corrections, and a title."),
                   dialog);
    explanation->setWordWrap(true);
    explanation->setFont(Theme::systemFont(12));
    column->addWidget(explanation);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(10);
    for (const QString& label : data->speakers) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* name = new QLabel(label, dialog);
        name->setFont(Theme::systemFont(13, QFont::Medium));
        name->setFixedWidth(80);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* arrow = new QLabel(dialog);
        Theme::followSymbol(arrow, QStringLiteral("arrow.right"), QSize(11, 11),
                            NamedColor::AppTextSecondary);
        // A name given earlier for this speaker is filled in again; otherwise the placeholder
        // shows.
        auto* field = new QLineEdit(model_->speakerNameMappings().value(label), dialog);
        field->setPlaceholderText(QStringLiteral("Enter name (or leave blank)"));
        field->setAccessibleName(label);
        // Each keystroke goes straight to the model, not only on Apply. The label is captured by
        // value because the loop's reference is gone when the handler runs.
        connect(field, &QLineEdit::textEdited, this,
                [this, label](const QString& text) { model_->setSpeakerName(label, text); });
        row->addWidget(name);
        row->addWidget(arrow);
        row->addWidget(field, 1);
        rows->addLayout(row);
    }
    column->addLayout(rows);
    column->addWidget(Theme::divider(dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = makeButton(QStringLiteral("Cancel"), dialog);
    auto* apply = makeButton(QStringLiteral("Apply"), dialog);
    // Makes Enter in a name field act as Apply.
    apply->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // The handlers run after this function has returned and its local data is gone, so they work
    // on a copy of the list.
    const QStringList speakers = data->speakers;
    // Shared by the two handlers below beyond the end of this function, hence on the heap; the
    // finished handler reads it and frees it.
    bool* applied = new bool(false);
    // The flag is set before accept(), because accept() emits finished at once and that handler
    // reads it.
    connect(apply, &QPushButton::clicked, dialog, [dialog, applied] {
        *applied = true;
        dialog->accept();
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Each way of closing ends here: Apply with the flag set, Cancel, Escape and the window's
    // close button with it still false. sheet_ is cleared before the model is called, so a
    // refresh() that follows may open a new sheet.
    connect(dialog, &QDialog::finished, this, [this, speakers, applied] {
        sheet_ = nullptr;
        const bool apply = *applied;
        delete applied;
        if (apply)
            model_->startTidyUp(speakers);
        else
            model_->cancelFormatSheet();
    });
    dialog->open();
}

// Brings the whole screen in line with the model, whatever changed. It may run often and may be
// entered again through the calls it makes, so costly or visible steps are guarded by comparisons
// and flags.
void TranscribeFileView::refresh() {
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
    // Works on a copy of the current palette, so the roles other than the window colour are kept.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     dark ? Palette::shared().pageBackgroundDark : Palette::shared().pageBackgroundLight);
    setPalette(palette);

    const bool supportsTranslation = model_->selectedModelSupportsTranslation();
    translate_->setVisible(supportsTranslation);
    // A programmatic change emits toggled as well and so calls back into the model; it is made
    // only when the two differ.
    if (translate_->isChecked() != model_->translateToEnglish())
        translate_->setChecked(model_->translateToEnglish());
    const auto selected = model_->selectedModel();
    modelTag_->setVisible(selected.has_value());
    modelTag_->setText(selected ? selected->shortName : QString());
    // Turns the model's code back into a row through the item data stored in the constructor.
    const int languageIndex = language_->findData(model_->selectedSourceLanguage());
    if (languageIndex != language_->currentIndex())
        language_->setCurrentIndex(languageIndex);

    // The panels have no connection to the model; these calls are what updates them.
    dropZone_->refresh();
    result_->refresh();

    const bool hasText = !model_->transcribedText().isEmpty();
    // Reset is offered during a run as well, even before there is any text.
    reset_->setEnabled(hasText || model_->isTranscribing());
    messageIcon_->setVisible(model_->errorMessage().has_value());
    message_->setVisible(model_->errorMessage().has_value());
    const QString message = model_->errorMessage().value_or(QString());
    // Cutting in the middle keeps the start and end of the message readable, and the tooltip and
    // accessible description hold it in full. The lower bound of 40 equals the label's minimum
    // width, for when it has not been laid out yet.
    message_->setText(
        message_->fontMetrics().elidedText(message, Qt::ElideMiddle, std::max(40, message_->width())));
    message_->setToolTip(message);
    message_->setAccessibleDescription(message);

    // Style sheets are parsed anew on every set, so the buttons are restyled only when their look changes,
    // not on every progress tick.
    const QString look = QStringLiteral("%1%2%3%4")
                             .arg(hasText)
                             .arg(model_->showCopiedFeedback())
                             .arg(model_->isTidyingUp())
                             .arg(model_->showNoteCreatedFeedback());
    if (look != buttonsLook_) {
        buttonsLook_ = look;
        copy_->setText(model_->showCopiedFeedback() ? QStringLiteral("Copied!")
                                                    : QStringLiteral("Copy Transcription"));
        copy_->setAccessibleName(copy_->text());
        styleOutline(
            copy_, model_->showCopiedFeedback() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
            hasText ? 1.0 : 0.4);
        copy_->setEnabled(hasText);
        format_->setText(model_->isTidyingUp() ? QStringLiteral("Formatting...") : QStringLiteral("Format"));
        format_->setAccessibleName(format_->text());
        styleOutline(format_, QStringLiteral("sparkles"), hasText ? 1.0 : 0.4);
        // Disabled during a tidy-up, so the button cannot request a second one.
        format_->setEnabled(hasText && !model_->isTidyingUp());
        note_->setText(model_->showNoteCreatedFeedback() ? QStringLiteral("Note Created!")
                                                         : QStringLiteral("Create Note"));
        note_->setAccessibleName(note_->text());
        note_->setIcon(Icons::icon(model_->showNoteCreatedFeedback() ? QStringLiteral("checkmark")
                                                                     : QStringLiteral("note.text.badge.plus"),
                                   Qt::white));
        note_->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; border-radius: 6px;"
                                            " padding: 8px 14px; background: %1; }")
                                 .arg(withAlpha(named(NamedColor::AppAccentColor, this), hasText ? 1.0 : 0.3)
                                          .name(QColor::HexArgb)));
        note_->setEnabled(hasText);
        // While the tidy-up runs a turning spinner stands in for the symbol.
        if (model_->isTidyingUp()) {
            // Comes after styleOutline(), which has just been given the ordinary symbol. This also
            // happens when another flag changes during a tidy-up, and the spinner then starts
            // over. The first frame is drawn here rather than one timer step later.
            spinnerFrame_ = 0;
            format_->setIcon(
                spinnerIcon(spinnerFrame_, named(NamedColor::AppAccentText, this), devicePixelRatioF()));
            spinnerTimer_->start(spinnerStepMs);
        } else {
            spinnerTimer_->stop();
        }
    }
    // The sheet data can still be set while the sheet is open, so the data alone does not mean
    // that a new sheet is wanted.
    if (model_->formatSheetData() && !sheet_)
        showFormatSheet();
    if (model_->showAPIKeyModal() && !apiKeyShown_) {
        // Set before the model is touched, so that a refresh() caused by the next call or during
        // the prompt does not ask again. The request is withdrawn first, so it is dropped even
        // when no callback is given; calling an empty std::function would throw.
        apiKeyShown_ = true;
        model_->setShowAPIKeyModal(false);
        if (environment_.showApiKeyRequired)
            environment_.showApiKeyRequired(this);
        apiKeyShown_ = false;
    }
    if (model_->tidyUpError() && !alertShown_) {
        // open() returns at once and the error stays in the model until the alert is dismissed, so
        // without this flag each refresh meanwhile would stack another alert.
        alertShown_ = true;
        auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tidy Up Failed"),
                                      *model_->tidyUpError(), QMessageBox::Ok, this);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // The error is cleared only on dismissal, by OK or by closing the box; after that a later
        // failure can raise a new alert.
        connect(alert, &QMessageBox::finished, this, [this] {
            alertShown_ = false;
            model_->clearTidyUpError();
        });
        alert->open();
    }
}
