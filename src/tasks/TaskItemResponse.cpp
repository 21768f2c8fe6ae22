/*
 * Converts a generated task between its JSON form and the stored task type. Reading happens in two
 * stages of different strictness: fromJson refuses a missing field or a wrong JSON type, while
 * toTaskItem replaces texts it cannot interpret with defaults. A status that is a string but
 * unknown therefore passes the first stage and becomes "To Do" in the second.
 */
#include "tasks/TaskItemResponse.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Internet date and time: seconds required, a zone required, no fractions.
std::optional<QDateTime> parseInternetDateTime(const QString& text) {
    // Qt::ISODate alone would also accept a text without a zone and take it as local time, so the
    // shape is checked first.
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // The shape does not check the calendar: "2024-02-30T10:00:00Z" matches it but gives no valid
    // time.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

TaskItem TaskItemResponse::toTaskItem(const QUuid& listId) const {
    TaskItem item;
    const QUuid parsed = QUuid::fromString(id);
    item.id = parsed.isNull() ? QUuid::createUuid() : parsed;
    item.title = title;
    item.description = description;
    item.status = fromRawValue<TaskStatus>(status).value_or(TaskStatus::todo);
    item.isBookmarked = isBookmarked;
    item.sortOrder = sortOrder;
    // Read once, so two unusable dates get the same moment and the task does not look updated
    // after its creation.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    item.createdAt = parseInternetDateTime(createdAt).value_or(now);
    item.updatedAt = parseInternetDateTime(updatedAt).value_or(now);
    item.listId = listId;
    item.isHighlighted = false;
    return item;
}

QJsonObject TaskItemResponse::toJson() const {
    return QJsonObject{{"id", id},
                       {"title", title},
                       {"description", description},
                       {"status", status},
                       {"isBookmarked", isBookmarked},
                       {"sortOrder", sortOrder},
                       {"createdAt", createdAt},
                       {"updatedAt", updatedAt}};
}

std::optional<TaskItemResponse> TaskItemResponse::fromJson(const QJsonObject& json) {
    for (const char* key : {"id", "title", "description", "status", "createdAt", "updatedAt"}) {
        if (!json.value(QLatin1String(key)).isString())
            return std::nullopt;
    }
    if (!json.value("isBookmarked").isBool() || !json.value("sortOrder").isDouble())
        return std::nullopt;
    // JSON numbers are doubles. 3.0 is taken as 3, while 3.5 and 3000000000 are refused; the range
    // test must come before the int conversion, which is undefined for values that do not fit.
    const double order = json.value("sortOrder").toDouble();
    if (order != std::floor(order) || order < std::numeric_limits<int>::min() ||
        order > std::numeric_limits<int>::max())
        return std::nullopt;
    return TaskItemResponse{json.value("id").toString(),          json.value("title").toString(),
                            json.value("description").toString(), json.value("status").toString(),
                            json.value("isBookmarked").toBool(),  int(order),
                            json.value("createdAt").toString(),   json.value("updatedAt").toString()};
}
