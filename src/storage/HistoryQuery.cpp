/*
 * Joins the query's choices and the record count into one text key.
 */
#include "storage/HistoryQuery.h"

QString HistoryQuery::cacheKey(qsizetype recordCount) const {
    return QStringList{searchText, toRawValue(sortOption), toRawValue(filterOption), toRawValue(sourceFilter),
                       QString::number(recordCount)}
        .join('|');
}
