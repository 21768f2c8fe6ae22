#pragma once

#include "ui/Theme.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A tag of notes and tasks: a name with a symbol and a colour key. A default tag is recognised by its
// lowercased name, never by its id, since the default list is made with new ids on every read.
struct Tag {
    QUuid id{};
    QString name{};
    QString icon{};  // a symbol name, for example "lightbulb.fill"
    QString color{}; // a palette key; any other text is drawn in the accent colour
    QDateTime createdAt{};
    QDateTime updatedAt{};

    bool operator==(const Tag&) const = default;

    // All six keys are required when decoding.
    QJsonObject toJson() const;
    static std::optional<Tag> fromJson(const QJsonObject& json);

    // The pseudo-tags of the tag filters, made once on first use; neither is a default tag.
    static const Tag& all();
    static const Tag& bookmarked();

    // General, Idea, Prompt, Bug and Research, with fresh ids and both times set to now.
    static QList<Tag> defaultTags(const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Whether a name is one of the default names, whatever its letter case.
    static bool isDefaultName(const QString& name);

    // The colour to draw the tag in, for the scheme it is drawn in.
    QColor displayColor(ColorScheme scheme) const { return colorForKey(color, scheme); }
    // The colour of the tag's symbol: its display colour (the accent's readable tone for the accent),
    // lightened on dark surfaces or darkened on light ones as far as it takes to stand out 3:1 on them,
    // also under a tint of itself. Some palette colours read in one scheme only.
    QColor symbolColor(ColorScheme scheme) const;
    // The colour of a bare key: a palette colour for the eight named keys, compared exactly; the accent
    // colour for "accent" and everything else.
    static QColor colorForKey(const QString& key, ColorScheme scheme);
};

// One choice of the colour picker.
struct TagColorOption {
    QString key;   // stored in Tag::color
    QString label; // a display name; the picker shows only the colour
    QColor fixed;  // invalid for "accent", which follows the scheme

    QColor color(ColorScheme scheme) const;
};

namespace TagPalette {

// The nine choices in picker order, "accent" first.
const QList<TagColorOption>& colorOptions();

} // namespace TagPalette

// A note's link to a tag, as one row of note_tags.
struct NoteTag {
    QUuid noteId{};
    QUuid tagId{};

    bool operator==(const NoteTag&) const = default;

    QJsonObject toJson() const;
    static std::optional<NoteTag> fromJson(const QJsonObject& json);
};
