#pragma once

#include "platform/SingleInstanceLock.h"

#include <QString>
#include <QStringList>

#include <optional>

// What keeps the program from starting as it should, said in the user's words with the paths involved.
// Each is told in a message box and on standard error.
namespace StartProblems {

// The folders and files the program keeps private: the data folder with its database and folders, the
// preferences, the temporary folder.
QStringList privatePlaces();
// Of places, those that belong to another user, in a message; none when all are the user's.
std::optional<QString> foreignPlaces(const QStringList& places);

QString lockMessage(const SingleInstanceLock::Failure& failure);
// Another instance holds the lock and does not answer.
QString silentInstanceMessage(const QString& lockPath);
QString listenMessage(const QString& socketPath, const QString& reason);

// The message on standard error, then in a message box the user closes with OK.
void tell(const QString& message);

} // namespace StartProblems
