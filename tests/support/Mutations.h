#pragma once
// Seeded variants of a valid document for the tests of importers and parsers of outside data: the
// document cut short, a byte flipped, and (for JSON) one value swapped for a value of another type. The
// same seed gives the same variants, so a failure can be replayed.

#include <QByteArray>
#include <QList>

namespace Mutations {

// count variants of document, about a third of each kind.
QList<QByteArray> of(const QByteArray& document, int count, unsigned seed);

} // namespace Mutations
