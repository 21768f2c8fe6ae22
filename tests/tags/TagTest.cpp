/*
 * Tests the tag record without a store or database: how a colour key becomes a drawn colour, what
 * the default and pseudo-tags contain, and how records go to JSON and back. Colours are checked in
 * both schemes, since the accent depends on the scheme while palette colours are fixed. Lists of
 * tags are flattened to text, so one comparison covers names, icons, colours and their order.
 */
#include "tags/Tag.h"
#include "ui/Color.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QStringList names(const QList<Tag>& tags) {
    QStringList out;
    for (const Tag& tag : tags)
        out << tag.name + "|" + tag.icon + "|" + tag.color;
    return out;
}

} // namespace

TEST(TagRecord, DisplayColorMatchesPaletteKeysExactlyAndDrawsEverythingElseInTheAccent) {
    const struct {
        const char* key;
        const char* hex; // none: the accent of the scheme
    } cases[] = {
        {"blue", "4A7BA7"},   {"green", "5A8B5A"}, {"yellow", "C5A572"}, {"orange", "B8956A"},
        {"purple", "8B6BB1"}, {"red", "B85A5A"},   {"pink", "B5779B"},   {"gray", "8A8A8A"},
        {"accent", nullptr},  {"Blue", nullptr},   {"GRAY", nullptr},    {"", nullptr},
        {"indigo", nullptr},
    };
    // Matching is by exact spelling: "blue" gives 4A7BA7, while "Blue" and the unlisted "indigo"
    // fall to the accent, so a stored tag with an unknown key still gets a colour.
    for (const auto& c : cases) {
        for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            const Tag tag{.color = QString::fromLatin1(c.key)};
            const QColor expected = c.hex ? Color::fromHex(QString::fromLatin1(c.hex))
                                          : Theme::color(NamedColor::AppAccentColor, scheme);
            EXPECT_EQ(tag.displayColor(scheme), expected) << c.key;
        }
    }
    // The accent has to differ between the schemes; if it did not, the loop above would pass even
    // with the scheme ignored.
    EXPECT_NE(Tag{.color = "accent"}.displayColor(ColorScheme::dark),
              Tag{.color = "accent"}.displayColor(ColorScheme::light));
}

// A tag's symbol reads 3:1 on the page and the windows of the scheme, also under the row's tint of the tag's
// colour, in every palette colour; a colour that reads as it is stays as it is, the accent takes its
// readable tone, and a tone keeps the hue of its colour.
TEST(TagRecord, TheSymbolColourReadsOnTheSchemesSurfaces) {
    const Palette& palette = Palette::shared();
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const bool dark = scheme == ColorScheme::dark;
        for (const TagColorOption& option : TagPalette::colorOptions()) {
            SCOPED_TRACE(option.key.toStdString() + (dark ? " dark" : " light"));
            const Tag tag{.color = option.key};
            const QColor symbol = tag.symbolColor(scheme);
            QColor tint = tag.displayColor(scheme);
            // The same strength as the start of the row's tint, so the contrast is measured on
            // what lies behind the symbol in the list.
            tint.setAlphaF(0.2f);
            for (const QColor& surface : {dark ? palette.pageBackgroundDark : palette.pageBackgroundLight,
                                          Theme::widgetPalette(scheme).color(QPalette::Window)}) {
                EXPECT_GE(Color::contrast(symbol, surface), 3.0);
                EXPECT_GE(Color::contrast(symbol, Color::over(tint, surface)), 3.0);
            }
            // An option without a fixed colour is the accent, whose text tone comes from the
            // theme, so its hue is not compared.
            if (!option.fixed.isValid()) {
                EXPECT_EQ(symbol, Theme::color(NamedColor::AppAccentText, scheme));
            } else if (option.fixed.hslSaturation() > 0) {
                // Gray has no hue: its saturation is 0 and hslHue() gives -1, so it is left out.
                // Three degrees allow for rounding when a tone is made lighter or darker.
                EXPECT_NEAR(symbol.hslHue(), option.fixed.hslHue(), 3);
            }
        }
    }
    // Gold reads on dark as it is; on light it takes a darker tone.
    EXPECT_EQ(Tag{.color = "yellow"}.symbolColor(ColorScheme::dark), Color::fromHex(u"C5A572"));
    EXPECT_LT(Tag{.color = "yellow"}.symbolColor(ColorScheme::light).lightness(),
              Color::fromHex(u"C5A572").lightness());
}

TEST(TagRecord, DefaultTagsComeInOrderWithFreshIdsOnEveryReadAndThePaletteHasNineChoices) {
    const QDateTime now(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC);
    const QList<Tag> first = Tag::defaultTags(now);
    const QList<Tag> second = Tag::defaultTags(now);
    EXPECT_EQ(names(first), (QStringList{"General|square.grid.2x2|gray", "Idea|lightbulb.fill|yellow",
                                         "Prompt|bubble.left.and.bubble.right|green", "Bug|ant|red",
                                         "Research|magnifyingglass.circle|indigo"}));
    EXPECT_EQ(names(first), names(second));
    for (int i = 0; i < first.size(); ++i) {
        // Ids are made per call, so two lists of defaults do not share them; the given time is
        // used for both stamps.
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_EQ(first[i].createdAt, now);
        EXPECT_EQ(first[i].updatedAt, now);
    }
    EXPECT_TRUE(Tag::isDefaultName("BUG"));
    EXPECT_FALSE(Tag::isDefaultName("Todo"));

    // The pseudo-tags are made once and are not defaults.
    EXPECT_EQ(Tag::all().id.toString(QUuid::WithoutBraces), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Tag::bookmarked().id.toString(QUuid::WithoutBraces), "00000000-0000-0000-0000-000000000001");
    // Comparing addresses shows that one shared object is returned, not an equal copy.
    EXPECT_EQ(&Tag::all(), &Tag::all());
    EXPECT_EQ(names({Tag::all(), Tag::bookmarked()}),
              (QStringList{"All|square.grid.2x2|accent", "Bookmarked|bookmark.fill|accent"}));

    QStringList palette;
    for (const TagColorOption& option : TagPalette::colorOptions())
        palette << option.key + "=" + option.label;
    // The key is what a tag stores and the label what a user reads; the words differ for yellow,
    // orange, red and pink.
    EXPECT_EQ(palette,
              (QStringList{"accent=Accent", "blue=Blue", "green=Green", "yellow=Gold", "orange=Bronze",
                           "purple=Purple", "red=Burgundy", "pink=Rose", "gray=Gray"}));
}

TEST(TagRecord, JsonNeedsEveryKey) {
    const Tag tag{.id = QUuid::createUuid(),
                  .name = "Work",
                  .icon = "folder",
                  .color = "blue",
                  .createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC),
                  .updatedAt = QDateTime(QDate(2026, 1, 3), QTime(3, 4, 5), Qt::UTC)};
    const QJsonObject json = tag.toJson();
    // QJsonObject returns its keys sorted, so this order says nothing about how toJson inserts
    // them.
    EXPECT_EQ(json.keys(), (QStringList{"color", "createdAt", "icon", "id", "name", "updatedAt"}));
    EXPECT_EQ(Tag::fromJson(json), tag);
    for (const char* key : {"updatedAt", "id", "color"}) {
        // A fresh copy for each round, so exactly one key is missing at a time.
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_EQ(Tag::fromJson(missing), std::nullopt) << key;
    }
    QJsonObject mistyped = json;
    // A number where text belongs is refused, not converted to "3".
    mistyped.insert("name", 3);
    EXPECT_EQ(Tag::fromJson(mistyped), std::nullopt);
    Tag later = tag;
    // One second in one field is enough to make two tags unequal, so equality covers more than the
    // id.
    later.updatedAt = later.updatedAt.addSecs(1);
    EXPECT_NE(later, tag);

    const NoteTag link{.noteId = QUuid::createUuid(), .tagId = tag.id};
    EXPECT_EQ(NoteTag::fromJson(link.toJson()), link);
    EXPECT_EQ(NoteTag::fromJson(QJsonObject{{"noteId", link.toJson().value("noteId")}}), std::nullopt);
}
