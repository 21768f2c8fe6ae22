/*
 * Parses hexadecimal colours and does the arithmetic for legible text. Parsing reports no failure:
 * a text of unexpected length becomes opaque black. readableTone() ties the rest together, mixing
 * candidates with over() and testing each with contrast(). Apart from one constant colour made on
 * first use, nothing is stored between calls.
 */
#include "ui/Color.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace Color {

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

QColor fromHex(QStringView text) {
    // Drops punctuation and spaces at both ends, so "#66CDAA" is read as 66CDAA. Text with no
    // letter or digit ends up empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !text[begin].isLetterOrNumber())
        ++begin;
    while (end > begin && !text[end - 1].isLetterOrNumber())
        --end;
    const QStringView trimmed = text.sliced(begin, end - begin);

    // Read hexadecimal digits from the start up to the first other character.
    quint64 value = 0;
    for (QChar c : trimmed) {
        const int digit = hexDigit(c);
        if (digit < 0)
            break;
        // More than 16 digits overflow and wrap, without effect, because a text that long matches
        // no case below.
        value = value * 16 + static_cast<quint64>(digit);
    }

    // The length counts characters as the user sees them, not the digits read.
    const qsizetype length = graphemeCount(trimmed.toString());
    int a = 255, r = 0, g = 0, b = 0;
    switch (length) {
    case 3:
        // Times 17 doubles a hex digit: F becomes FF (255) and 8 becomes 88 (136).
        r = int((value >> 8) * 17);
        g = int(((value >> 4) & 0xF) * 17);
        b = int((value & 0xF) * 17);
        break;
    case 6:
        r = int(value >> 16);
        g = int((value >> 8) & 0xFF);
        b = int(value & 0xFF);
        break;
    case 8:
        // With eight digits alpha comes first: 80FF0000 is red at alpha 128.
        a = int(value >> 24);
        r = int((value >> 16) & 0xFF);
        g = int((value >> 8) & 0xFF);
        b = int(value & 0xFF);
        break;
    default:
        break;
    }
    return QColor::fromRgb(r, g, b, a);
}

QColor fromHex(QStringView text, double opacity) {
    QColor color = fromHex(text);
    // Multiplies the alpha already in the text instead of replacing it: 80FF0000 with opacity 0.5
    // ends near 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The WCAG contrast ratio: each channel is made linear, then weighted into a luminance. It runs
// from 1 for equal colours to 21 for black and white, in either order. Alpha is ignored, so a
// translucent colour has to go through over() first.
double contrast(const QColor& a, const QColor& b) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const QColor& color) {
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The result is opaque and the background counts as opaque too. White at alpha 0.5 over black
// gives mid grey.
QColor over(const QColor& color, const QColor& background) {
    const double alpha = color.alphaF();
    const auto mix = [alpha](double top, double under) { return top * alpha + under * (1 - alpha); };
    return QColor::fromRgbF(float(mix(color.redF(), background.redF())),
                            float(mix(color.greenF(), background.greenF())),
                            float(mix(color.blueF(), background.blueF())));
}

// Moves from base to toward in steps of 5 % and returns the first mix that reaches the needed
// contrast on every surface, so the base changes as little as the steps allow. Step 0 is the base
// itself, which is also the answer for an empty list of surfaces.
QColor readableTone(const QColor& base, const QList<QColor>& surfaces, double needed, const QColor& toward) {
    for (int step = 0; step <= 20; ++step) {
        QColor shade = toward;
        shade.setAlphaF(float(step / 20.0));
        const QColor tone = over(shade, base);
        if (std::ranges::all_of(surfaces, [&](const QColor& s) { return contrast(tone, s) >= needed; }))
            return tone;
    }
    // Even the full target colour misses on some surface; it is returned all the same, so the
    // result may fall short of the needed contrast.
    return toward;
}

} // namespace Color

const QColor& processingStateColor() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QColor color = Color::fromHex(u"66CDAA");
    return color;
}
