#include "support/TestModels.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

#include <sched.h>

namespace {

// Generated models are cached next to the tool, keyed by the tool's build, so a rebuilt tool never hands
// out an old file. Parallel test processes each write a private file and rename it into place: a reader
// sees either no file or a whole one.
QString generate(const QString& name, const QStringList& arguments) {
    const QFileInfo tool(QStringLiteral(CORVELLAN_TEST_MODEL_TOOL));
    if (!tool.isExecutable()) {
        ADD_FAILURE() << "[TestModels] model tool not built: " << qPrintable(tool.filePath());
        return {};
    }
    const QString key = QString::number(tool.lastModified().toMSecsSinceEpoch(), 16) + u'-' +
                        QString::number(tool.size(), 16);
    const QDir cache(tool.absolutePath() + QStringLiteral("/test-models"));
    const QString path = cache.filePath(name + u'-' + key + QStringLiteral(".bin"));
    if (QFileInfo::exists(path))
        return path;

    if (!cache.mkpath(QStringLiteral("."))) {
        ADD_FAILURE() << "[TestModels] cannot create " << qPrintable(cache.path());
        return {};
    }
    const QString partial =
        path + QStringLiteral(".partial-") + QString::number(QCoreApplication::applicationPid());
    QProcess process;
    process.start(tool.filePath(), QStringList{arguments.first(), partial} + arguments.mid(1));
    const bool finished = process.waitForFinished(120'000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!finished)
            process.kill();
        ADD_FAILURE() << "[TestModels] " << qPrintable(tool.fileName()) << ' '
                      << qPrintable(arguments.join(u' '))
                      << " failed: " << process.readAllStandardError().constData();
        QFile::remove(partial);
        return {};
    }
    // POSIX rename replaces atomically, also when another process got there first with the same bytes.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        ADD_FAILURE() << "[TestModels] cannot move the model into " << qPrintable(path);
        QFile::remove(partial);
        return {};
    }
    // Files from earlier builds of the tool are never read again.
    for (const QString& old : cache.entryList({name + QStringLiteral("-*.bin")}, QDir::Files)) {
        if (cache.filePath(old) != path)
            QFile::remove(cache.filePath(old));
    }
    return path;
}

} // namespace

// whisper.cpp and ggml free nothing when a model fails to load: the tests that feed them damaged files would
// fail on these leaks at exit. ggml is built optimised without frame pointers, so its own allocation frames
// are all a report shows. Contexts that callers forget to free are still reported through the context object.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:ggml_init\nleak:ggml_aligned_malloc\nleak:ggml_backend_buffer_init\n";
}

QString TestModels::whisperModelPath() {
    static const QString path = generate(QStringLiteral("whisper-tiny"), {QStringLiteral("whisper")});
    return path;
}

QString TestModels::parakeetModelPath() {
    static const QString path = generate(QStringLiteral("parakeet"), {QStringLiteral("parakeet")});
    return path;
}

void TestModels::limitProcessors(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t limited;
    CPU_ZERO(&limited);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &limited);
            ++kept;
        }
    }
    if (sched_setaffinity(0, sizeof limited, &limited) != 0)
        ADD_FAILURE() << "[TestModels] cannot limit the processors";
}
