/*
 * Makes damaged variants of a document for testing parsers. of() takes three kinds of damage in
 * turn: a cut, a flipped bit, and a JSON value swapped for one of another type through swapOne()
 * and otherType(). One generator, started from the seed, drives all the choices, so a failing
 * variant can be made again.
 */
#include "support/Mutations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <random>

namespace Mutations {

namespace {

QJsonValue otherType(const QJsonValue& value, std::mt19937& random) {
    const QList<QJsonValue> choices = {
        QJsonValue(0), QJsonValue(1e19), QJsonValue("text"), QJsonValue(true), QJsonValue(QJsonValue::Null),
        QJsonArray{},  QJsonObject{},    QJsonValue(-1)};
    // Draws again until the type differs. This ends because no type fills the list: numbers, the
    // most frequent, have three of the eight places.
    for (;;) {
        const QJsonValue choice = choices[random() % choices.size()];
        if (choice.type() != value.type())
            return choice;
    }
}

// One value somewhere inside, chosen at random, replaced by one of another type.
QJsonValue swapOne(const QJsonValue& value, std::mt19937& random, int depth) {
    // The top level is always entered: swapping the whole document is the least useful variant.
    const bool descend = depth == 0 || (depth < 4 && random() % 4 != 0);
    // Below the top, three draws in four go deeper, down to depth 4 at most. An empty container
    // has nothing to enter and is itself replaced.
    if (value.isArray() && descend && !value.toArray().isEmpty()) {
        QJsonArray array = value.toArray();
        const qsizetype index = qsizetype(random() % array.size());
        array[index] = swapOne(array[index], random, depth + 1);
        return array;
    }
    if (value.isObject() && descend && !value.toObject().isEmpty()) {
        QJsonObject object = value.toObject();
        const QString key = object.keys().at(qsizetype(random() % object.size()));
        object[key] = swapOne(object[key], random, depth + 1);
        return object;
    }
    return otherType(value, random);
}

} // namespace

QList<QByteArray> of(const QByteArray& document, int count, unsigned seed) {
    std::mt19937 random(seed);
    const QJsonDocument parsed = QJsonDocument::fromJson(document);
    const QJsonValue root = parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
    QList<QByteArray> variants;
    // An empty document gives no variants; the remainders by its size below would divide by zero.
    for (int i = 0; i < count && !document.isEmpty(); ++i) {
        QByteArray variant = document;
        switch (i % 3) {
        case 0:
            // The new length is 0 to size - 1, so at least one byte is lost.
            variant.truncate(qsizetype(random() % document.size()));
            break;
        case 1:
            // Flips one bit of one byte: with bit 3, the digit 1 (0x31) becomes 9 (0x39).
            variant[qsizetype(random() % document.size())] ^= char(1 << (random() % 8));
            break;
        default: {
            // A document that is not JSON has no values to swap, so it gets a random byte inserted
            // instead.
            if (parsed.isNull()) {
                variant.insert(qsizetype(random() % document.size()), char(random() % 256));
                break;
            }
            const QJsonValue swapped = swapOne(root, random, 0);
            variant = swapped.isArray() ? QJsonDocument(swapped.toArray()).toJson(QJsonDocument::Compact)
                                        : QJsonDocument(swapped.toObject()).toJson(QJsonDocument::Compact);
            break;
        }
        }
        variants << variant;
    }
    return variants;
}

} // namespace Mutations
