/*
 * Turns the JSON history printed by dunstctl into a sorted list of notices. A test takes lastId
 * before it acts and passes it to after, which polls all until enough newer notices are there.
 * Each poll also closes what is on the screen, because dunst moves a notice into its history only
 * when it closes.
 */
#include "support/DesktopNotices.h"

#include "support/DesktopHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace DesktopNotices {

namespace {

// Each property is an object with its value under "data", as in {"id": {"data": 7}}. A missing one
// comes out as 0 or an empty string after conversion.
QJsonValue field(const QJsonObject& entry, const char* name) {
    return entry.value(QLatin1String(name)).toObject().value(QLatin1String("data"));
}

} // namespace

QList<Notice> all() {
    runProgram("dunstctl", {"close-all"});
    const ProgramResult history = runProgram("dunstctl", {"history"});
    QList<Notice> notices;
    // Output that is not valid JSON gives an empty array here, and so no notices.
    const QJsonArray groups = QJsonDocument::fromJson(history.output).object().value("data").toArray();
    for (const QJsonValue& group : groups) {
        for (const QJsonValue& value : group.toArray()) {
            const QJsonObject entry = value.toObject();
            notices.append(Notice{field(entry, "id").toInt(), field(entry, "appname").toString(),
                                  field(entry, "summary").toString(), field(entry, "body").toString()});
        }
    }
    // Ascending ids put the newest last, which lastId relies on.
    std::ranges::sort(notices, {}, &Notice::id);
    return notices;
}

int lastId() {
    const QList<Notice> notices = all();
    return notices.isEmpty() ? 0 : notices.last().id;
}

QList<Notice> after(int id, int count, std::chrono::milliseconds timeout) {
    QList<Notice> found;
    (void)QTest::qWaitFor(
        [&] {
            // Each poll reads the whole history again, so keeping earlier finds would count them
            // twice.
            found.clear();
            for (const Notice& notice : all())
                if (notice.id > id)
                    found.append(notice);
            return found.size() >= count;
        },
        int(timeout.count()));
    return found;
}

} // namespace DesktopNotices
