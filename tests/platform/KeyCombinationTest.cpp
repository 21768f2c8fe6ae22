/*
 * Runs one table of stored strings through parsing, then checks the text parts and the keycaps
 * each combination gives.
 */
#include "platform/KeyCombination.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyCombinationParts, ModifiersComeInAFixedOrderAndKeysByTheirFullNames) {
    struct Case {
        const char* stored; // nothing stored when empty
        QStringList parts;
        QStringList keycaps;
    };
    // Only the PgDown row tells the two lists apart: "Page Down" as a part, "PageDown" as a
    // keycap.
    const QList<Case> cases = {
        {"", {"Super", "."}, {"Super", "."}},
        {"Alt+Ctrl+K", {"Ctrl", "Alt", "K"}, {"Ctrl", "Alt", "K"}},
        {"F5", {"F5"}, {"F5"}},
        {"Shift+Meta+PgDown", {"Super", "Shift", "Page Down"}, {"Super", "Shift", "PageDown"}},
        {"Meta+Ctrl+Alt+Shift+Space",
         {"Super", "Ctrl", "Alt", "Shift", "Space"},
         {"Super", "Ctrl", "Alt", "Shift", "Space"}},
    };
    for (const auto& [stored, parts, keycaps] : cases) {
        SCOPED_TRACE(stored);
        const auto combination = KeyCombination::fromString(QString::fromLatin1(stored));
        ASSERT_EQ(combination.has_value(), *stored != '\0');
        // The empty string parses to no combination, so the default stands in here, while keycaps
        // gets the empty optional itself; both must give Super and a period.
        EXPECT_EQ(combination.value_or(KeyCombination::holdToRecordDefault()).parts(), parts);
        EXPECT_EQ(KeyCombination::keycaps(combination), keycaps);
    }
}

} // namespace
