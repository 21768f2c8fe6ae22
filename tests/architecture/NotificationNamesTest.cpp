// The notification names of src/ against core/Notifications.h.
//
// Rules:
// - Only core/Notifications.h spells a notification name: any other file of src/ that passes a string
//   literal as the name of a post(...) or addObserver(...) call, or holds a string literal equal to a
//   declared name, fails.
// - A name counts as posted when Notifications::<constant> is the first argument of a post(...) call, and as
//   observed when it is the first argument of an addObserver(...) call. When that argument is a loop
//   variable, `for (... name : list)`, the constants in the list's initializer count.
// - Every declared name is posted and observed: a name with one end is either missing its other end or
//   is not needed, and goes.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString headerPath = QStringLiteral("core/Notifications.h");

struct SourceText {
    QString path; // relative to src/
    QString text;
};

// The text without its comments; string literals stay, so a "//" inside one is not taken for a comment.
QString withoutComments(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        const QChar previous = i > 0 ? text[i - 1] : QChar();
        if (c == u'R' && next == u'"' && !previous.isLetterOrNumber() && previous != u'_') {
            // A raw string runs to its own closing delimiter.
            const qsizetype open = text.indexOf(u'(', i);
            const QString close = QLatin1Char(')') + text.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = text.indexOf(close, open);
            const qsizetype stop = end < 0 ? text.size() : end + close.size();
            out += text.mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'"' || (c == u'\'' && !previous.isLetterOrNumber())) { // not a digit separator
            const qsizetype start = i;
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == u'\\')
                    ++i;
            out += text.mid(start, i - start + 1);
        } else if (c == u'/' && next == u'/') {
            while (i < text.size() && text[i] != u'\n')
                ++i;
            out += u'\n';
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? text.size() : end + 1;
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The first argument of the call whose opening parenthesis is at open, up to the first top-level comma.
QString firstArgument(const QString& text, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            for (++i; i < text.size() && text[i] != u'"'; ++i)
                if (text[i] == u'\\')
                    ++i;
        } else if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u'}' || c == u']') {
            if (depth-- == 0)
                return text.mid(open + 1, i - open - 1).trimmed();
        } else if (c == u',' && depth == 0) {
            return text.mid(open + 1, i - open - 1).trimmed();
        }
    }
    return {};
}

QSet<QString> constantsIn(const QString& text) {
    static const QRegularExpression constant(QStringLiteral(R"(\bNotifications::(\w+))"));
    QSet<QString> found;
    for (const auto& match : constant.globalMatch(text))
        found.insert(match.captured(1));
    return found;
}

// The constants a loop variable runs over: `for (... variable : list)` and the braced initializer of list.
QSet<QString> loopConstants(const QString& text, const QString& variable) {
    const QRegularExpression loop(QStringLiteral(R"(for\s*\([^:;)]*\b%1\s*:\s*(\w+)\s*\))").arg(variable));
    const auto loopMatch = loop.match(text);
    if (!loopMatch.hasMatch())
        return {};
    const QRegularExpression list(
        QStringLiteral(R"(\b%1\s*(?:\[\])?\s*=?\s*\{([^}]*)\})").arg(loopMatch.captured(1)));
    return constantsIn(list.match(text).captured(1));
}

// constant -> name
QMap<QString, QString> readHeader(const QString& header) {
    QMap<QString, QString> names;
    const QString text = withoutComments(header);
    const qsizetype start = text.indexOf(QStringLiteral("namespace Notifications {"));
    if (start < 0)
        return names;
    static const QRegularExpression constant(
        QStringLiteral(R"re(QLatin1String\s+(\w+)\s*\{\s*"([^"]*)"\s*\})re"));
    for (const auto& match : constant.globalMatch(text.mid(start)))
        names.insert(match.captured(1), match.captured(2));
    return names;
}

QStringList problems(const QList<SourceText>& files, const QString& header) {
    const QMap<QString, QString> declared = readHeader(header);
    if (declared.isEmpty())
        return {QStringLiteral("%1 declares no names").arg(headerPath)};
    const QSet<QString> knownNames(declared.cbegin(), declared.cend());

    QStringList found;
    QSet<QString> posted;
    QSet<QString> observed;
    static const QRegularExpression call(QStringLiteral(R"(\b(post|addObserver)\s*\()"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    static const QRegularExpression bareIdentifier(QStringLiteral(R"(^\w+$)"));
    for (const SourceText& file : files) {
        if (file.path == headerPath)
            continue;
        const QString text = withoutComments(file.text);
        for (const auto& match : call.globalMatch(text)) {
            const QString argument = firstArgument(text, match.capturedEnd(0) - 1);
            const bool isPost = match.captured(1) == QStringLiteral("post");
            if (argument.contains(u'"'))
                found << QStringLiteral("%1: %2(%3) names its notification with a string literal")
                             .arg(file.path, match.captured(1), argument);
            QSet<QString> constants = constantsIn(argument);
            if (bareIdentifier.match(argument).hasMatch())
                constants += loopConstants(text, argument);
            (isPost ? posted : observed) += constants;
        }
        for (const auto& match : literal.globalMatch(text))
            if (knownNames.contains(match.captured(1)))
                found << QStringLiteral("%1: spells the notification name \"%2\"; use core/Notifications.h")
                             .arg(file.path, match.captured(1));
    }

    for (const QString& constant : declared.keys()) {
        const bool isPosted = posted.contains(constant);
        const bool isObserved = observed.contains(constant);
        if (!isPosted && !isObserved)
            found << QStringLiteral("%1 is declared but neither posted nor observed").arg(constant);
        else if (isPosted != isObserved)
            found << QStringLiteral("%1 is %2 but nothing %3 it; add the other end or remove the name")
                         .arg(constant, isPosted ? QStringLiteral("posted") : QStringLiteral("observed"),
                              isPosted ? QStringLiteral("observes") : QStringLiteral("posts"));
    }
    return found;
}

QList<SourceText> sourceTexts() {
    QList<SourceText> files;
    const QDir src(QStringLiteral(CORVELLAN_SOURCE_DIR "/src"));
    QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.append({src.relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll())});
    }
    return files;
}

TEST(NotificationNames, EveryNameIsDeclaredOnceAndHasBothEnds) {
    const QList<SourceText> files = sourceTexts();
    const auto header =
        std::find_if(files.cbegin(), files.cend(), [](const SourceText& f) { return f.path == headerPath; });
    ASSERT_NE(header, files.cend());
    const QStringList found = problems(files, header->text);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// The rules on small made-up sources, so a check that finds nothing in src/ is known to be able to.
TEST(NotificationNames, TheCheckCatchesEachKindOfFault) {
    const QString header = QStringLiteral(R"(
namespace Notifications {
inline constexpr QLatin1String ping{"Ping"};
inline constexpr QLatin1String pong{"Pong"}; // {"Fake"}
})");
    const QString paired = QStringLiteral("void a() { center.post(Notifications::ping, nullptr, {}); }\n"
                                          "void b() { center.addObserver(Notifications::ping, this, h); }\n"
                                          "void c() { center.addObserver(Notifications::pong, this, h); }\n"
                                          "void d() { center.post(Notifications::pong); }\n");
    struct Case {
        const char* what;
        QString extra;        // appended to the paired sources
        QString replacement;  // replaces them when not empty
        const char* expected; // part of the problem reported; empty: none
    };
    const QList<Case> cases = {
        {"both ends", {}, {}, ""},
        {"a comment or a URL does not count",
         QStringLiteral("// post(\"Ping\")\nauto u = \"http://x\";"),
         {},
         ""},
        {"a literal name in a post",
         QStringLiteral("void d() { post(QStringLiteral(\"Other\")); }"),
         {},
         "string literal"},
        {"a literal name in an observer",
         QStringLiteral("void d() { c.addObserver(\"Other\", this, h); }"),
         {},
         "string literal"},
        {"a constant of its own", QStringLiteral("constexpr auto mine = \"Ping\";"), {}, "spells"},
        {"posted, not observed",
         {},
         QStringLiteral(
             "post(Notifications::ping);\npost(Notifications::pong);\naddObserver(Notifications::pong, r);"),
         "ping is posted but nothing observes"},
        {"observed, not posted",
         {},
         QStringLiteral("addObserver(Notifications::ping, "
                        "r);\npost(Notifications::pong);\naddObserver(Notifications::pong, r);"),
         "ping is observed but nothing posts"},
        {"neither",
         {},
         QStringLiteral("post(Notifications::pong);\naddObserver(Notifications::pong, r);"),
         "ping is declared but neither"},
        {"a loop over a list of names",
         {},
         QStringLiteral("const QStringList names = {Notifications::ping, Notifications::pong};\n"
                        "for (const QString& name : names) c.addObserver(name, this, h);\n"
                        "post(Notifications::pong);"),
         "ping is observed but nothing posts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = c.replacement.isEmpty() ? paired + c.extra : c.replacement;
        const QStringList found = problems({{QStringLiteral("x/X.cpp"), source}}, header);
        if (*c.expected == '\0') {
            EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(found[0].contains(QLatin1String(c.expected))) << found[0].toStdString();
        }
    }
}

} // namespace
