#pragma once
// Seeded variants of a valid document for the tests of importers and parsers of outside data: the
// document cut short, a byte flipped, and (for JSON) one value swapped for a value of another type. The
// same seed gives the same variants, so a failure can be replayed.

#include "support/SqlProbe.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <gtest/gtest.h>

namespace Mutations {

// count variants of document, about a third of each kind.
QList<QByteArray> of(const QByteArray& document, int count, unsigned seed);

// Runs an importer of JSON arrays over the variants of valid: each is refused with no byte of tables
// changed, or applied whole, with one row counted by countSql per element of the document.
template <typename Import>
void expectRefusedOrWhole(SqlProbe& sql, const QStringList& tables, const QString& countSql,
                          const QByteArray& valid, Import import) {
    for (const QByteArray& variant : of(valid, 600, 20261219)) {
        const QStringList before = sql.snapshot(tables);
        if (!import(variant)) {
            ASSERT_EQ(sql.snapshot(tables), before) << variant.constData();
            continue;
        }
        const QJsonDocument parsed = QJsonDocument::fromJson(variant);
        ASSERT_TRUE(parsed.isArray()) << variant.constData();
        ASSERT_EQ(sql.value(countSql).toLongLong(), parsed.array().size()) << variant.constData();
    }
}

} // namespace Mutations
