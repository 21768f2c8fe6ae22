#include "filetranscription/views/TranscribeFileView.h"

#include "core/Languages.h"
#include "filetranscription/FileImport.h"
#include "platform/Clock.h"
#include "platform/Icons.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <numbers>

namespace {

QColor named(NamedColor color, const QWidget* widget) {
    return Theme::color(color, widget);
}

QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// The accent outline look of "View History", "View Models", "Copy Transcription" and "Format".
void styleOutline(QPushButton* button, const QString& symbol, double opacity = 1.0) {
    const QColor accent = withAlpha(named(NamedColor::AppAccentText, button), opacity);
    button->setIcon(Icons::icon(symbol, accent));
    button->setIconSize(QSize(11, 11));
    button->setFont(Theme::systemFont(12, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px;"
                                         " padding: 8px 14px; background: rgba(%2, %3, %4, 3); }")
                              .arg(accent.name(QColor::HexArgb))
                              .arg(accent.red())
                              .arg(accent.green())
                              .arg(accent.blue()));
}

// One frame of a spoked activity indicator drawn at 70 % of a button symbol's size, in the button's colour;
// the brightest spoke moves one place per frame.
QIcon spinnerIcon(int frame, const QColor& color, qreal devicePixelRatio) {
    constexpr int symbolSize = 11;
    constexpr int spokes = 8;
    QPixmap pixmap(QSize(symbolSize, symbolSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(symbolSize / 2.0, symbolSize / 2.0);
    const qreal outer = symbolSize * 0.7 / 2.0;
    for (int i = 0; i < spokes; ++i) {
        // Each spoke fades with the frames since the head passed it, down to a quarter.
        const int age = ((frame - i) % spokes + spokes) % spokes;
        QColor spoke = color;
        spoke.setAlphaF(static_cast<float>(color.alphaF() * (1.0 - 0.75 * age / (spokes - 1))));
        painter.setPen(QPen(spoke, 1.2, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2 * std::numbers::pi * i / spokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(direction * outer * 0.45, direction * outer);
    }
    painter.end();
    return QIcon(pixmap);
}

QPushButton* makeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    return button;
}

} // namespace

// The left column: a rounded area that takes one dropped file and holds "Choose File".
class DropZone : public QWidget {
public:
    DropZone(TranscribeFileModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setAcceptDrops(true);
        auto* column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignCenter);
        column->setSpacing(8);
        symbol_ = new QLabel(this);
        symbol_->setAlignment(Qt::AlignCenter);
        prompt_ = new QLabel(this);
        prompt_->setAlignment(Qt::AlignCenter);
        prompt_->setFont(Theme::systemFont(14, QFont::Medium));
        auto* orLabel = new QLabel(QStringLiteral("or"), this);
        orLabel->setAlignment(Qt::AlignCenter);
        orLabel->setFont(Theme::systemFont(11));
        Theme::followStyleSheet(orLabel, [this] {
            return QStringLiteral("color: %1;").arg(named(NamedColor::AppTextSecondary, this).name());
        });
        choose_ = makeButton(QStringLiteral("Choose File"), this);
        choose_->setFont(Theme::systemFont(13, QFont::Medium));
        choose_->setCursor(Qt::PointingHandCursor);
        Theme::followStyleSheet(choose_, [this] {
            return QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                  " border-radius: 6px; padding: 8px 16px; }"
                                  "QPushButton:disabled { background: %2; }")
                .arg(named(NamedColor::AppAccentColor, this).name(),
                     withAlpha(named(NamedColor::AppAccentColor, this), 0.4).name(QColor::HexArgb));
        });
        column->addWidget(symbol_);
        column->addWidget(prompt_);
        column->addWidget(orLabel);
        column->addWidget(choose_, 0, Qt::AlignHCenter);
        refresh();
    }

    QPushButton* chooseButton() const { return choose_; }

    void refresh() {
        const bool dragging = model_.isDragging();
        const QColor symbolColor =
            dragging ? named(NamedColor::AppAccentText, this) : named(NamedColor::AppTextSecondary, this);
        symbol_->setPixmap(Icons::pixmap(dragging ? QStringLiteral("arrow.up.circle.fill")
                                                  : QStringLiteral("arrow.up.circle"),
                                         QSize(48, 48), symbolColor, devicePixelRatioF()));
        prompt_->setText(dragging ? QStringLiteral("Release to transcribe")
                                  : QStringLiteral("Drop audio or video here"));
        prompt_->setStyleSheet(
            QStringLiteral("color: %1;").arg(named(NamedColor::AppTextPrimary, this).name()));
        choose_->setEnabled(!model_.isTranscribing());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor accent = named(NamedColor::AppAccentColor, this);
        if (model_.isDragging()) {
            painter.setPen(QPen(accent, 2));
            painter.setBrush(withAlpha(accent, 0.08));
        } else {
            QPen dashed(withAlpha(named(NamedColor::AppTextSecondary, this), 0.25), 2);
            dashed.setDashPattern({3, 2}); // 6 pt drawn, 4 pt gap at a 2 pt pen
            painter.setPen(dashed);
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRoundedRect(area, 12, 12);
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        // While a run goes on the zone takes nothing, as "Choose File" is disabled.
        if (!event->mimeData()->hasUrls() || model_.isTranscribing())
            return;
        event->acceptProposedAction();
        model_.setDragging(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { model_.setDragging(false); }
    void dropEvent(QDropEvent* event) override {
        model_.setDragging(false);
        if (model_.isTranscribing())
            return;
        event->acceptProposedAction();
        model_.handleDrop(event->mimeData()->urls());
    }

private:
    TranscribeFileModel& model_;
    QLabel* symbol_ = nullptr;
    QLabel* prompt_ = nullptr;
    QPushButton* choose_ = nullptr;
};

// The right column: placeholder, transcript, progress and the completion footer.
class ResultPanel : public QWidget {
public:
    ResultPanel(TranscribeFileModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(1, 1, 1, 1);
        text_ = new QTextBrowser(this);
        text_->setAccessibleName(QStringLiteral("Transcript"));
        text_->setFrameShape(QFrame::NoFrame);
        text_->setFont(Theme::systemFont(13));
        Theme::followStyleSheet(text_, [this] {
            return QStringLiteral("QTextBrowser { background: transparent; padding: 12px; color: %1; }")
                .arg(named(NamedColor::AppTextPrimary, this).name());
        });
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(text_);
        footerSpace_ = new QWidget(this);
        column->addWidget(footerSpace_);
        column->setSpacing(0);
        // The fill follows each new progress value over 0.3 s, eased in and out, from where it is.
        QEasingCurve easeInOut(QEasingCurve::BezierSpline);
        easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        fill_ = new QVariantAnimation(this);
        fill_->setDuration(300);
        fill_->setEasingCurve(easeInOut);
        connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shownProgress_ = value.toDouble();
            update();
        });
    }

    QTextBrowser* text() const { return text_; }
    double shownProgress() const { return shownProgress_; }

    void refresh() {
        const QString& transcript = model_.transcribedText();
        if (text_->toPlainText() != transcript)
            text_->setPlainText(transcript);
        text_->setVisible(!transcript.isEmpty());
        const bool footer = !model_.isTranscribing() && !transcript.isEmpty() && model_.transcriptionTime();
        footerSpace_->setFixedHeight(footer ? 36 : model_.isTranscribing() ? 52 : 0);
        followProgress();
        update();
    }

    static QString footerText(const TranscribeFileModel& model) {
        return QStringLiteral("%1s").arg(model.transcriptionTime().value_or(0), 0, 'f', 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 20), 1));
        painter.setBrush(dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 10));
        painter.drawRoundedRect(box, 12, 12);
        const QColor secondary = named(NamedColor::AppTextSecondary, this);
        const QColor accent = named(NamedColor::AppAccentColor, this);

        if (model_.transcribedText().isEmpty() && !model_.isTranscribing()) {
            painter.setPen(withAlpha(secondary, 0.7));
            painter.setFont(Theme::systemFont(13));
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("Transcribed text will appear here"));
        }
        if (model_.isTranscribing()) {
            const QRectF bar(16, height() - 14 - 6, width() - 32, 6);
            painter.setFont(Theme::systemFont(12, QFont::Medium));
            painter.setPen(secondary);
            const QRectF row(16, bar.top() - 8 - 18, bar.width(), 18);
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Transcribing..."));
            if (const auto elapsed = model_.elapsedSeconds()) {
                QFont mono = Theme::systemFont(12, QFont::Medium);
                mono.setStyleHint(QFont::Monospace);
                mono.setFamily(QStringLiteral("monospace"));
                painter.setFont(mono);
                painter.setPen(named(NamedColor::AppAccentText, this));
                painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                                 QStringLiteral("%1s").arg(int(*elapsed)));
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(secondary, 0.15));
            painter.drawRoundedRect(bar, 4, 4);
            QRectF fill = bar;
            fill.setWidth(bar.width() * shownProgress_);
            QLinearGradient gradient(fill.topLeft(), fill.topRight());
            gradient.setColorAt(0, withAlpha(accent, 0.8));
            gradient.setColorAt(1, accent);
            painter.setBrush(gradient);
            painter.drawRoundedRect(fill, 4, 4);
        } else if (!model_.transcribedText().isEmpty() && model_.transcriptionTime()) {
            const QRectF footer(box.left(), box.bottom() - 36, box.width(), 36);
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.addRoundedRect(footer, 12, 12);
            path.addRect(footer.adjusted(0, 0, 0, -12));
            painter.setPen(Qt::NoPen);
            painter.setBrush(dark ? QColor::fromRgbF(0.12f, 0.12f, 0.12f)
                                  : QColor::fromRgbF(0.92f, 0.92f, 0.92f));
            painter.drawPath(path.simplified());
            qreal x = footer.left() + 16;
            const QRectF line(x, footer.top() + 10, footer.width() - 32, footer.height() - 20);
            painter.drawPixmap(QPointF(x, line.center().y() - 6),
                               Icons::pixmap(QStringLiteral("checkmark.circle.fill"), QSize(12, 12),
                                             QColor(Qt::green), devicePixelRatioF()));
            x += 18;
            const auto drawPart = [&](const QString& text, const QFont& font, const QColor& color) {
                painter.setFont(font);
                painter.setPen(color);
                const qreal w = QFontMetricsF(font).horizontalAdvance(text);
                painter.drawText(QRectF(x, line.top(), w + 1, line.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, text);
                x += w + 6;
            };
            drawPart(QStringLiteral("Completed in"), Theme::systemFont(12, QFont::Medium), secondary);
            QFont mono = Theme::systemFont(13, QFont::Bold);
            mono.setFamily(QStringLiteral("monospace"));
            drawPart(footerText(model_), mono, accent);
            if (const auto model = model_.selectedModel()) {
                drawPart(QStringLiteral("·"), Theme::systemFont(12), secondary);
                drawPart(model->shortName, Theme::systemFont(12, QFont::Medium), secondary);
            }
        }
    }

private:
    void followProgress() {
        const double target = std::clamp(model_.progress(), 0.0, 1.0);
        // A new run's bar starts empty rather than shrinking from the last one; without a run no bar shows.
        if (!model_.isTranscribing() || !wasTranscribing_) {
            fill_->stop();
            shownProgress_ = model_.isTranscribing() ? 0.0 : target;
            fillTarget_ = shownProgress_;
        }
        wasTranscribing_ = model_.isTranscribing();
        if (!wasTranscribing_ || target == fillTarget_)
            return;
        fillTarget_ = target;
        fill_->stop();
        fill_->setStartValue(shownProgress_);
        fill_->setEndValue(target);
        fill_->start();
    }

    TranscribeFileModel& model_;
    QTextBrowser* text_ = nullptr;
    QWidget* footerSpace_ = nullptr;
    QVariantAnimation* fill_ = nullptr;
    double shownProgress_ = 0;
    double fillTarget_ = 0;
    bool wasTranscribing_ = false;
};

TranscribeFileView::TranscribeFileView(Environment environment, Clock& clock, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    model_ = new TranscribeFileModel(environment_.services, clock, this);
    spinnerTimer_ = clock.makeTimer(
        [this] {
            ++spinnerFrame_;
            format_->setIcon(
                spinnerIcon(spinnerFrame_, named(NamedColor::AppAccentText, this), devicePixelRatioF()));
        },
        true);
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
    for (const QString& code : Languages::commonCodes())
        language_->addItem(Languages::name(code), code);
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
    dropZone_ = new DropZone(*model_, this);
    connect(dropZone_->chooseButton(), &QPushButton::clicked, this, &TranscribeFileView::openFilePicker);
    result_ = new ResultPanel(*model_, this);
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

    connect(model_, &TranscribeFileModel::changed, this, &TranscribeFileView::refresh);
    Theme::follow(this, [this] { refresh(); });
}

TranscribeFileView::~TranscribeFileView() = default;

QString TranscribeFileView::fileFilter() {
    QStringList patterns;
    for (const QString& extension : FileImport::supportedExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return QStringLiteral("Audio or video files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

double TranscribeFileView::shownProgress() const {
    return result_->shownProgress();
}

bool TranscribeFileView::isSpinnerTurning() const {
    return spinnerTimer_->isActive();
}

void TranscribeFileView::selectedModelChanged() {
    model_->selectedModelChanged();
    refresh();
}

void TranscribeFileView::openFilePicker() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Select Audio or Video File"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(fileFilter());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { model_->chooseFile(QUrl::fromLocalFile(path)); });
    dialog->open();
}

void TranscribeFileView::showFormatSheet() {
    const auto data = model_->formatSheetData();
    if (!data || sheet_)
        return;
    auto* dialog = new QDialog(this);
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
        auto* field = new QLineEdit(model_->speakerNameMappings().value(label), dialog);
        field->setPlaceholderText(QStringLiteral("Enter name (or leave blank)"));
        field->setAccessibleName(label);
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
    apply->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    const QStringList speakers = data->speakers;
    bool* applied = new bool(false);
    connect(apply, &QPushButton::clicked, dialog, [dialog, applied] {
        *applied = true;
        dialog->accept();
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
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

void TranscribeFileView::refresh() {
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     dark ? Palette::shared().pageBackgroundDark : Palette::shared().pageBackgroundLight);
    setPalette(palette);

    const bool supportsTranslation = model_->selectedModelSupportsTranslation();
    translate_->setVisible(supportsTranslation);
    if (translate_->isChecked() != model_->translateToEnglish())
        translate_->setChecked(model_->translateToEnglish());
    const auto selected = model_->selectedModel();
    modelTag_->setVisible(selected.has_value());
    modelTag_->setText(selected ? selected->shortName : QString());
    const int languageIndex = language_->findData(model_->selectedSourceLanguage());
    if (languageIndex != language_->currentIndex())
        language_->setCurrentIndex(languageIndex);

    dropZone_->refresh();
    result_->refresh();

    const bool hasText = !model_->transcribedText().isEmpty();
    reset_->setEnabled(hasText || model_->isTranscribing());
    messageIcon_->setVisible(model_->errorMessage().has_value());
    message_->setVisible(model_->errorMessage().has_value());
    const QString message = model_->errorMessage().value_or(QString());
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
            spinnerFrame_ = 0;
            format_->setIcon(
                spinnerIcon(spinnerFrame_, named(NamedColor::AppAccentText, this), devicePixelRatioF()));
            spinnerTimer_->start(spinnerStepMs);
        } else {
            spinnerTimer_->stop();
        }
    }
    if (model_->formatSheetData() && !sheet_)
        showFormatSheet();
    if (model_->showAPIKeyModal() && !apiKeyShown_) {
        apiKeyShown_ = true;
        model_->setShowAPIKeyModal(false);
        if (environment_.showApiKeyRequired)
            environment_.showApiKeyRequired(this);
        apiKeyShown_ = false;
    }
    if (model_->tidyUpError() && !alertShown_) {
        alertShown_ = true;
        auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tidy Up Failed"),
                                      *model_->tidyUpError(), QMessageBox::Ok, this);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        connect(alert, &QMessageBox::finished, this, [this] {
            alertShown_ = false;
            model_->clearTidyUpError();
        });
        alert->open();
    }
}
