/*
 * Draws the left and right halves of the Import screen from one shared TranscribeFileModel. Both
 * panels hold a reference to that model and do not listen to it: their owner calls refresh() after
 * a change, which updates the child widgets and asks for a repaint, and paintEvent() then reads
 * the model again. The drop side also writes to the model, reporting drags and handing over
 * dropped URLs. The result side only reads it, and keeps state of its own just for the animated
 * progress fill.
 */
#pragma once

#include "filetranscription/TranscribeFileModel.h"
#include "platform/Icons.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QColor>
#include <QDragEnterEvent>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

// The two panels of the Import screen and the looks they share with it.
namespace TranscribeFileParts {

QColor named(NamedColor color, const QWidget* widget);
QColor withAlpha(QColor color, double opacity);
// The accent outline look of "View History", "View Models", "Copy Transcription" and "Format".
void styleOutline(QPushButton* button, const QString& symbol, double opacity = 1.0);
// One frame of a spoked activity indicator drawn at 70 % of a button symbol's size, in the button's colour;
// the brightest spoke moves one place per frame.
QIcon spinnerIcon(int frame, const QColor& color, qreal devicePixelRatio);
// A push button named by its text.
QPushButton* makeButton(const QString& text, QWidget* parent);

// The left column: a rounded area that takes one dropped file and holds "Choose File".
class DropZone : public QWidget {
public:
    DropZone(TranscribeFileModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        // Qt delivers drag and drop events only to widgets that opt in.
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
        // The sheet comes from a callable rather than as finished text, so the colour is looked up
        // anew on each call.
        Theme::followStyleSheet(orLabel, [this] {
            return QStringLiteral("color: %1;").arg(named(NamedColor::AppTextSecondary, this).name());
        });
        choose_ = makeButton(QStringLiteral("Choose File"), this);
        choose_->setFont(Theme::systemFont(13, QFont::Medium));
        choose_->setCursor(Qt::PointingHandCursor);
        // The disabled background is written with HexArgb because plain name() drops the alpha,
        // which would make both states look the same.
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
        // Symbol and prompt have no content until this call, and it uses all three member widgets,
        // so it has to come last.
        refresh();
    }

    // The zone does not handle the click itself; the owner connects this button to its file
    // picker.
    QPushButton* chooseButton() const { return choose_; }

    // Safe to repeat: it derives everything from the model's dragging and transcribing flags and
    // remembers nothing between calls.
    void refresh() {
        const bool dragging = model_.isDragging();
        const QColor symbolColor =
            dragging ? named(NamedColor::AppAccentText, this) : named(NamedColor::AppTextSecondary, this);
        // The colour is baked into the pixmap, so a change of scheme needs another refresh() to
        // recolour it.
        symbol_->setPixmap(Icons::pixmap(dragging ? QStringLiteral("arrow.up.circle.fill")
                                                  : QStringLiteral("arrow.up.circle"),
                                         QSize(48, 48), symbolColor, devicePixelRatioF()));
        prompt_->setText(dragging ? QStringLiteral("Release to transcribe")
                                  : QStringLiteral("Drop audio or video here"));
        prompt_->setStyleSheet(
            QStringLiteral("color: %1;").arg(named(NamedColor::AppTextPrimary, this).name()));
        choose_->setEnabled(!model_.isTranscribing());
        // The border and its tint depend on the dragging flag too, and changing the child labels
        // does not repaint them.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 2 px pen is centred on its path, so half of it falls outside; the inset of 1 keeps
        // that half within the widget.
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

    // A drag that is not accepted here brings no later leave or drop event to the zone. Only the
    // presence of URLs is tested; what to make of their number and type is left to handleDrop().
    void dragEnterEvent(QDragEnterEvent* event) override {
        // While a run goes on the zone takes nothing, as "Choose File" is disabled.
        if (!event->mimeData()->hasUrls() || model_.isTranscribing())
            return;
        event->acceptProposedAction();
        model_.setDragging(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { model_.setDragging(false); }
    // Qt sends no leave event after a drop, so the highlight is cleared here, and before the check
    // so that a refused drop clears it as well. The run is tested again because one may have
    // started since the drag entered.
    void dropEvent(QDropEvent* event) override {
        model_.setDragging(false);
        if (model_.isTranscribing())
            return;
        event->acceptProposedAction();
        model_.handleDrop(event->mimeData()->urls());
    }

private:
    // Not owned; it has to be alive for every refresh, paint and drag event.
    TranscribeFileModel& model_;
    // The labels and the button are children of this widget, which deletes them.
    QLabel* symbol_ = nullptr;
    QLabel* prompt_ = nullptr;
    QPushButton* choose_ = nullptr;
};

// The right column: placeholder, transcript, progress and the completion footer.
class ResultPanel : public QWidget {
public:
    ResultPanel(TranscribeFileModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        auto* column = new QVBoxLayout(this);
        // The margin keeps the text off the one-pixel outline that paintEvent() draws around the
        // panel.
        column->setContentsMargins(1, 1, 1, 1);
        text_ = new QTextBrowser(this);
        text_->setAccessibleName(QStringLiteral("Transcript"));
        text_->setFrameShape(QFrame::NoFrame);
        text_->setFont(Theme::systemFont(13));
        // The background is transparent so that the box painted by the panel shows through behind
        // the text.
        Theme::followStyleSheet(text_, [this] {
            return QStringLiteral("QTextBrowser { background: transparent; padding: 12px; color: %1; }")
                .arg(named(NamedColor::AppTextPrimary, this).name());
        });
        // The text can be selected and copied, but the link flags that a QTextBrowser has by
        // default are left out.
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(text_);
        // An empty spacer. Progress and footer are painted by the panel itself, and children are
        // drawn over their parent, so the text has to be kept off that strip.
        footerSpace_ = new QWidget(this);
        column->addWidget(footerSpace_);
        column->setSpacing(0);
        // The fill follows each new progress value over 0.3 s, eased in and out, from where it is.
        QEasingCurve easeInOut(QEasingCurve::BezierSpline);
        easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        fill_ = new QVariantAnimation(this);
        fill_->setDuration(300);
        fill_->setEasingCurve(easeInOut);
        // paintEvent() takes the width of the bar from shownProgress_, not from the model, so each
        // animation step is stored and then repainted.
        connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shownProgress_ = value.toDouble();
            update();
        });
    }

    QTextBrowser* text() const { return text_; }
    double shownProgress() const { return shownProgress_; }

    void refresh() {
        const QString& transcript = model_.transcribedText();
        // Setting the text drops the selection and the scroll position, so it is done only when
        // the text differs and not on each progress change.
        if (text_->toPlainText() != transcript)
            text_->setPlainText(transcript);
        text_->setVisible(!transcript.isEmpty());
        // The same condition selects the footer branch in paintEvent(); change both together. The
        // time is an optional, so a recorded time of 0 still counts as present.
        const bool footer = !model_.isTranscribing() && !transcript.isEmpty() && model_.transcriptionTime();
        // The heights match what paintEvent() draws at the bottom: a 36 px footer, or 14 + 6 + 8 +
        // 18 = 46 px of margin, bar, gap and status row, with a little air above in the 52.
        footerSpace_->setFixedHeight(footer ? 36 : model_.isTranscribing() ? 52 : 0);
        followProgress();
        update();
    }

    // One decimal is kept, so 12.34 gives "12.3s"; without a recorded time the result is "0.0s".
    static QString footerText(const TranscribeFileModel& model) {
        return QStringLiteral("%1s").arg(model.transcriptionTime().value_or(0), 0, 'f', 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
        // The half-pixel inset centres the 1 px pen on whole pixels, which keeps the straight
        // edges sharp.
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
            // The layout is worked out upwards from the bottom edge. In a panel 400 px high the
            // bar starts at 380 and the status row above it spans 354 to 372.
            const QRectF bar(16, height() - 14 - 6, width() - 32, 6);
            painter.setFont(Theme::systemFont(12, QFont::Medium));
            painter.setPen(secondary);
            const QRectF row(16, bar.top() - 8 - 18, bar.width(), 18);
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Transcribing..."));
            // The conversion to int cuts the fraction off, so 7.9 seconds shows as "7s". Without
            // an elapsed time only the label on the left is drawn.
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
            // shownProgress_ stays within 0 and 1, as targets are clamped and the easing does not
            // overshoot, so the fill never leaves the bar: at 0.25 a 300 px bar is filled for 75
            // px.
            QRectF fill = bar;
            fill.setWidth(bar.width() * shownProgress_);
            // The gradient spans the fill rather than the whole bar, so the leading edge has the
            // full accent at any progress.
            QLinearGradient gradient(fill.topLeft(), fill.topRight());
            gradient.setColorAt(0, withAlpha(accent, 0.8));
            gradient.setColorAt(1, accent);
            painter.setBrush(gradient);
            painter.drawRoundedRect(fill, 4, 4);
        } else if (!model_.transcribedText().isEmpty() && model_.transcriptionTime()) {
            const QRectF footer(box.left(), box.bottom() - 36, box.width(), 36);
            // Only the bottom corners should be round, like those of the box. The plain rectangle
            // covers the upper 24 of the 36 px and squares the top corners; winding fill keeps the
            // overlap filled, where the default odd-even rule would cut it out.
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
            // Parts are laid out left to right through the shared x: a text 50 px wide moves it on
            // by 56. The extra pixel in the rectangle leaves room for rounding.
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
            // The separator belongs to the model name, so without a selected model the line ends
            // after the time.
            if (const auto model = model_.selectedModel()) {
                drawPart(QStringLiteral("·"), Theme::systemFont(12), secondary);
                drawPart(model->shortName, Theme::systemFont(12, QFont::Medium), secondary);
            }
        }
    }

private:
    // Starts, redirects or resets the fill animation. If a run's first refresh finds progress 0.2,
    // the bar is set to 0 and then eased to 0.2; if 0.5 arrives while it shows 0.12, it goes on
    // from 0.12 to 0.5.
    void followProgress() {
        const double target = std::clamp(model_.progress(), 0.0, 1.0);
        // A new run's bar starts empty rather than shrinking from the last one; without a run no bar shows.
        if (!model_.isTranscribing() || !wasTranscribing_) {
            // An animation left running would go on overwriting the value set below.
            fill_->stop();
            shownProgress_ = model_.isTranscribing() ? 0.0 : target;
            fillTarget_ = shownProgress_;
        }
        // Updated after the test for a new run, which needs the previous state, and before the
        // next test, which needs the current one.
        wasTranscribing_ = model_.isTranscribing();
        // refresh() also runs for changes that have nothing to do with progress; restarting for an
        // unchanged target would stretch the easing each time.
        if (!wasTranscribing_ || target == fillTarget_)
            return;
        fillTarget_ = target;
        fill_->stop();
        // Starting from the value on screen avoids a jump when the previous animation was cut
        // short.
        fill_->setStartValue(shownProgress_);
        fill_->setEndValue(target);
        fill_->start();
    }

    TranscribeFileModel& model_;
    QTextBrowser* text_ = nullptr;
    QWidget* footerSpace_ = nullptr;
    QVariantAnimation* fill_ = nullptr;
    double shownProgress_ = 0;
    // Where the latest animation is heading, as opposed to shownProgress_, which is where the bar
    // is now.
    double fillTarget_ = 0;
    // Run state at the previous refresh; a change from false to true marks a new run.
    bool wasTranscribing_ = false;
};

} // namespace TranscribeFileParts
