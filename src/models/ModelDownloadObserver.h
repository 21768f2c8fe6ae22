#pragma once

#include <QString>

#include <functional>

// What the engine front follows of model downloads: each model's fraction, and whether any download runs
// (an idle model stays loaded meanwhile).
class ModelDownloadObserver {
public:
    virtual ~ModelDownloadObserver() = default;

    virtual void setDownloadProgress(const QString& modelId, double progress) = 0;
    // query answers on the main thread; an empty one when the downloader goes.
    virtual void setDownloadsInProgress(std::function<bool()> query) = 0;
};
