#pragma once

#include "storage/SqliteStatement.h"

#include <QByteArray>

#include <compare>
#include <string_view>

#include <sqlite3.h>

// A column value ranked as ORDER BY ranks it: NULL, then numbers by value, then text, then blobs, each by
// its bytes. For readers that sort in memory what one query per group would have sorted.
struct SqlOrder {
    int rank = 0;
    double number = 0;
    QByteArray bytes;

    static SqlOrder of(const SqliteStatement& row, int column) {
        switch (row.type(column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return {.rank = 1, .number = row.real(column), .bytes = {}};
        case SQLITE_TEXT:
            return {.rank = 2, .number = 0, .bytes = row.textOr(column, {}).toUtf8()};
        default:
            return {.rank = 3, .number = 0, .bytes = row.textOr(column, {}).toUtf8()};
        }
    }
    std::partial_ordering operator<=>(const SqlOrder& other) const {
        if (rank != other.rank)
            return rank <=> other.rank;
        if (rank == 1)
            return number <=> other.number;
        // As memcmp compares, byte by byte without sign.
        return std::string_view(bytes.constData(), bytes.size()) <=>
               std::string_view(other.bytes.constData(), other.bytes.size());
    }
};
