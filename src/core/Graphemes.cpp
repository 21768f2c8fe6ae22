/*
 * Splits, counts and cuts text through one walk over its cluster boundaries, so the three results
 * agree on what a character is.
 */
#include "core/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

namespace {

// Calls visit(start, end) for each cluster until it answers false.
template <typename Visit> void forEachCluster(QStringView text, Visit visit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // The finder answers -1 after the last boundary, which ends the loop; empty text gets no
    // visit.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (!visit(start, end))
            return;
        start = end;
    }
}

} // namespace

QStringList split(QStringView text) {
    QStringList clusters;
    forEachCluster(text, [&](qsizetype start, qsizetype end) {
        clusters << text.mid(start, end - start).toString();
        return true;
    });
    return clusters;
}

qsizetype count(QStringView text) {
    qsizetype n = 0;
    forEachCluster(text, [&](qsizetype, qsizetype) {
        ++n;
        return true;
    });
    return n;
}

// The cut moves only to the end of a complete cluster. A count of 0 gives empty text, one beyond
// the end the whole text.
QString left(const QString& text, qsizetype count) {
    qsizetype taken = 0;
    qsizetype cut = 0;
    forEachCluster(text, [&](qsizetype, qsizetype end) {
        if (taken == count)
            return false;
        ++taken;
        cut = end;
        return true;
    });
    return text.left(cut);
}

} // namespace Graphemes
