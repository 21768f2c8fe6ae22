/*
 * Fits text into the label's current size and hands QLabel only the lines that result. The full
 * text is kept apart, because what QLabel holds may be cut and could not be laid out again for a
 * wider label. A new text, a resize or a font change each run the fitting again.
 */
#include "ui/ElidedLabel.h"

#include <QEvent>
#include <QTextLayout>

ElidedLabel::ElidedLabel(const QString& text, int maximumLines, QWidget* parent)
    : QLabel(parent), maximumLines_(qMax(1, maximumLines)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored lets a layout make the label narrower than its text, which is when eliding is
    // needed.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    fullText_ = text;
    fit();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics(font());
    int lines = 0;
    for (const QString& line : fullText_.split('\n'))
        lines += line.isEmpty() ? 1 : 1 + metrics.horizontalAdvance(line) / qMax(1, width() - 1);
    return {metrics.horizontalAdvance(fullText_.section('\n', 0, 0)) + margins.left() + margins.right(),
            metrics.lineSpacing() * qBound(1, lines, maximumLines_) + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {1, QFontMetrics(font()).height() + margins.top() + margins.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

// Lays the text out line by line in the width, and ends the last line that has room with "…".
void ElidedLabel::fit() {
    const QFontMetrics metrics(font());
    const int width = qMax(1, contentsRect().width());
    const int roomLines = qBound(1, contentsRect().height() / qMax(1, metrics.lineSpacing()), maximumLines_);
    QString laidOut = fullText_;
    // QTextLayout breaks lines at the separator character, not at a newline.
    laidOut.replace('\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    layout.beginLayout();
    QStringList lines;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == roomLines - 1) {
            // The last line takes all the remaining text, with its line breaks turned into spaces:
            // "a", "b" and "c" on three lines, with room for two, show as "a" and "b c".
            const QString rest = laidOut.mid(line.textStart()).replace(QChar::LineSeparator, ' ').trimmed();
            const QString last = metrics.elidedText(rest, Qt::ElideRight, width);
            cut = last != rest;
            lines << last;
            break;
        }
        lines << laidOut.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    const QString shown = lines.join('\n');
    if (text() != shown)
        setText(shown);
    setToolTip(cut ? fullText_ : QString());
    setAccessibleName(fullText_);
    setAccessibleDescription(cut ? fullText_ : QString());
}
