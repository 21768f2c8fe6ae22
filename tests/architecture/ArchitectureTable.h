#pragma once
// The tables of ARCHITECTURE.md that the architecture tests check the sources against.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <utility>

namespace ArchitectureTable {

// The rows of the tables under the heading ("## Layers"), each a list of its trimmed cells, without the
// header rows; nothing when the file cannot be read.
inline std::optional<QList<QStringList>> rowsUnder(const QString& heading) {
    QFile file(QStringLiteral(CORVELLAN_SOURCE_DIR "/ARCHITECTURE.md"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QStringList> rows;
    bool inSection = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QStringLiteral("## "))) {
            inSection = line == heading;
            continue;
        }
        if (!inSection || !line.startsWith(QLatin1Char('|')))
            continue;
        QStringList cells = line.split(QLatin1Char('|'));
        cells = cells.mid(1, cells.size() - 2);
        for (QString& cell : cells)
            cell = cell.trimmed();
        // The line under a header row: the row before it named the columns.
        if (!cells.isEmpty() && cells.first().startsWith(QLatin1Char('-'))) {
            if (!rows.isEmpty())
                rows.removeLast();
            continue;
        }
        rows.append(cells);
    }
    return rows;
}

// Every header and source under src/, as its path relative to src/ and its text.
inline QList<std::pair<QString, QString>> sources() {
    QList<std::pair<QString, QString>> files;
    const QDir src(QStringLiteral(CORVELLAN_SOURCE_DIR "/src"));
    QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.append({src.relativeFilePath(path), QString::fromUtf8(file.readAll())});
    }
    return files;
}

} // namespace ArchitectureTable
