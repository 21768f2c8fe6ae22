/*
 * Holds the built-in tag data and turns tags into JSON and colours. A tag stores only a colour
 * key; colorForKey looks it up in the palette for each drawing, so the accent can follow the
 * scheme. The lists and pseudo-tags are function statics, built on first use and then shared,
 * while defaultTags builds new tags on each call.
 */
#include "tags/Tag.h"

#include "core/JsonReader.h"
#include "ui/Color.h"

#include <QSet>

#include <algorithm>

namespace {

struct DefaultTag {
    const char* name;
    const char* icon;
    const char* color;
};

constexpr DefaultTag defaults[] = {
    {"General", "square.grid.2x2", "gray"},
    {"Idea", "lightbulb.fill", "yellow"},
    {"Prompt", "bubble.left.and.bubble.right", "green"},
    {"Bug", "ant", "red"},
    // Not a palette key: Research is drawn in the accent colour.
    {"Research", "magnifyingglass.circle", "indigo"},
};

// The times are those of the first use and then stay, because all and bookmarked each keep their
// result in a static.
Tag pseudoTag(const char* id, const char* name, const char* icon) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Tag{.id = QUuid::fromString(QLatin1String(id)),
               .name = QString::fromLatin1(name),
               .icon = QString::fromLatin1(icon),
               .color = QStringLiteral("accent"),
               .createdAt = now,
               .updatedAt = now};
}

} // namespace

QJsonObject Tag::toJson() const {
    return {{"id", JsonWriter::uuid(id)},
            {"name", name},
            {"icon", icon},
            {"color", color},
            {"createdAt", JsonWriter::date(createdAt)},
            {"updatedAt", JsonWriter::date(updatedAt)}};
}

std::optional<Tag> Tag::fromJson(const QJsonObject& json) {
    // The reader is asked once, after all the fields are read, whether every one succeeded; one
    // bad field rejects the whole tag.
    JsonReader read(json);
    Tag tag{.id = read.uuid("id"),
            .name = read.string("name"),
            .icon = read.string("icon"),
            .color = read.string("color"),
            .createdAt = read.date("createdAt"),
            .updatedAt = read.date("updatedAt")};
    if (!read.ok())
        return std::nullopt;
    return tag;
}

const Tag& Tag::all() {
    static const Tag tag = pseudoTag("00000000-0000-0000-0000-000000000000", "All", "square.grid.2x2");
    return tag;
}

const Tag& Tag::bookmarked() {
    static const Tag tag = pseudoTag("00000000-0000-0000-0000-000000000001", "Bookmarked", "bookmark.fill");
    return tag;
}

QList<Tag> Tag::defaultTags(const QDateTime& now) {
    QList<Tag> list;
    for (const DefaultTag& entry : defaults) {
        list << Tag{.id = QUuid::createUuid(),
                    .name = QString::fromLatin1(entry.name),
                    .icon = QString::fromLatin1(entry.icon),
                    .color = QString::fromLatin1(entry.color),
                    .createdAt = now,
                    .updatedAt = now};
    }
    return list;
}

bool Tag::isDefaultName(const QString& name) {
    // Both sides are lowercased, so "BUG" and "bug" both match the entry "Bug". The set comes from
    // the same table as defaultTags, so a default added there is recognised here too.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const DefaultTag& entry : defaults)
            set.insert(QString::fromLatin1(entry.name).toLower());
        return set;
    }();
    return names.contains(name.toLower());
}

QColor Tag::colorForKey(const QString& key, ColorScheme scheme) {
    // "indigo" and "Blue" match no key and fall through to the accent. "accent" is found, but its
    // fixed colour is invalid, so it ends at the same colour.
    for (const TagColorOption& option : TagPalette::colorOptions()) {
        if (option.key == key)
            return option.color(scheme);
    }
    return Theme::color(NamedColor::AppAccentColor, scheme);
}

QColor Tag::symbolColor(ColorScheme scheme) const {
    // An unknown key and "accent" both start from AppAccentText here, not from the AppAccentColor
    // that displayColor gives. The iterators may be compared because colorOptions returns the same
    // static list each time.
    const auto option = std::ranges::find(TagPalette::colorOptions(), color, &TagColorOption::key);
    const QColor base = option != TagPalette::colorOptions().end() && option->fixed.isValid()
                            ? option->fixed
                            : Theme::color(NamedColor::AppAccentText, scheme);
    const bool dark = scheme == ColorScheme::dark;
    const Palette& palette = Palette::shared();
    QColor tint = displayColor(scheme);
    tint.setAlphaF(0.2f);
    QList<QColor> surfaces;
    // The page background and the window colour each enter twice, plain and under the 20 percent
    // tint, so the tone is chosen against four surfaces.
    for (const QColor& surface : {dark ? palette.pageBackgroundDark : palette.pageBackgroundLight,
                                  Theme::widgetPalette(scheme).color(QPalette::Window)})
        surfaces << surface << Color::over(tint, surface);
    // A little over 3:1, so that the edges a symbol is drawn with still leave its core at 3:1.
    return Color::readableTone(base, surfaces, 3.2, dark ? QColor(Qt::white) : QColor(Qt::black));
}

QColor TagColorOption::color(ColorScheme scheme) const {
    return fixed.isValid() ? fixed : Theme::color(NamedColor::AppAccentColor, scheme);
}

const QList<TagColorOption>& TagPalette::colorOptions() {
    // Tags store the key, so a changed key would send existing tags to the accent colour. A label
    // can differ from its key, as "Gold" does for "yellow".
    static const QList<TagColorOption> options = {
        {"accent", "Accent", QColor()},
        {"blue", "Blue", Color::fromHex(u"4A7BA7")},
        {"green", "Green", Color::fromHex(u"5A8B5A")},
        {"yellow", "Gold", Color::fromHex(u"C5A572")},
        {"orange", "Bronze", Color::fromHex(u"B8956A")},
        {"purple", "Purple", Color::fromHex(u"8B6BB1")},
        {"red", "Burgundy", Color::fromHex(u"B85A5A")},
        {"pink", "Rose", Color::fromHex(u"B5779B")},
        {"gray", "Gray", Color::fromHex(u"8A8A8A")},
    };
    return options;
}

QJsonObject NoteTag::toJson() const {
    return {{"noteId", JsonWriter::uuid(noteId)}, {"tagId", JsonWriter::uuid(tagId)}};
}

std::optional<NoteTag> NoteTag::fromJson(const QJsonObject& json) {
    // Both ids must be readable, or there is no link at all.
    JsonReader read(json);
    NoteTag link{.noteId = read.uuid("noteId"), .tagId = read.uuid("tagId")};
    if (!read.ok())
        return std::nullopt;
    return link;
}
