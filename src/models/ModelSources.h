#pragma once

#include "models/UnifiedModelArchitecture.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// Where model files come from and where they go: the maker's content server (a build setting; empty means
// none), the public model hub, the models folder and the folders of models shipped with the program.
// Every address can be replaced, so tests never reach the internet.
class ModelSources {
public:
    ModelSources();

    QString contentBaseURL() const; // empty when there is no content server
    void setContentBaseURL(const QString& url);
    QString hubBaseURL() const; // the hub account that holds the whisper.cpp repository
    void setHubBaseURL(const QString& url);
    QString parakeetHubURL() const; // the ggml conversion of the Parakeet model on the hub
    void setParakeetHubURL(const QString& url);

    // The content server's "/models/<name>"; empty without a content server.
    QString contentURL(const QString& name) const;
    // The hub's "/whisper.cpp/resolve/main/<fileName>".
    QString hubURL(const QString& fileName) const;
    // The first source of a catalogue file: the content server, else the hub. archiveName is what the
    // content server calls the file when it differs from fileName (a zip of a model folder).
    QString primaryURL(const QString& fileName, UnifiedModelArchitecture architecture,
                       const QString& archiveName = {}) const;
    // The second source after a failed transfer: the hub's copy.
    QString fallbackURL(const QString& fileName, UnifiedModelArchitecture architecture) const;
    // "Cloudflare CDN (<host>)" for the content server, the hub's name otherwise.
    QString sourceName(const QString& url) const;

    // The models folder; by default ~/.corvellan/models.
    QString modelsDirectory() const;
    void setModelsDirectory(const QString& path);

    // Folders of model files shipped with the program, searched in order; by default the program's own
    // share folder and the system data folders (never the user's writable one).
    QStringList bundleFolders() const;
    void setBundleFolders(const QStringList& folders);
    // The shipped file of a model: fileName without ".bin", then ".bin" appended, in the bundle folders.
    std::optional<QString> bundledModelPath(const QString& fileName) const;

private:
    mutable QMutex mutex_;
    QString contentBaseURL_;
    QString hubBaseURL_;
    QString parakeetHubURL_;
    std::optional<QString> modelsDirectory_;
    std::optional<QStringList> bundleFolders_;
};
