#pragma once

#include <QColor>
#include <QList>
#include <QStringView>

namespace Color {

// A colour from hexadecimal text: "RGB", "RRGGBB" or "AARRGGBB", after trimming everything that is not a
// letter or a digit from both ends ("#66CDAA" works). Any other length gives opaque black; digits that
// cannot be read count as zero from the first such character on.
QColor fromHex(QStringView text);

// The colour of fromHex with its opacity multiplied by opacity, as the palette names its colours.
QColor fromHex(QStringView text, double opacity);

// The relative-luminance contrast of two colours (their opacity left out), 1 to 21.
double contrast(const QColor& a, const QColor& b);

// What colour painted over background shows: opaque.
QColor over(const QColor& color, const QColor& background);

// The nearest tone of base, moved toward toward (white on dark surfaces, black on light ones) in twentieths,
// that stands at least needed:1 against every one of surfaces; toward itself when no tone does.
QColor readableTone(const QColor& base, const QList<QColor>& surfaces, double needed, const QColor& toward);

} // namespace Color

// The colour of everything the recording indicators draw while a recording is processed (66CDAA).
const QColor& processingStateColor();
