/*
 * Decides once per process whether recognition can use a GPU, and sets up ggml's Vulkan backend if
 * so. The steps form a chain, each run only if the one before it raised no objection: the
 * CORVELLAN_GPU switch, the probe process, loading and registering the module, then the choice
 * among ggml's devices. The probe and module steps hand back a reason as text when they fail,
 * which findDevice logs before it yields no device. device() keeps the outcome behind a once flag,
 * so later callers share it.
 */
#include "transcription/GpuBackend.h"

#include "models/RecognitionDevice.h"
#include "transcription/GpuProbeProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtDebug>

#include <dlfcn.h>

#include <mutex>

namespace GpuBackend {

namespace {

// A driver that hangs while the probe looks at it holds up the first device() call for about this
// long, not for good.
constexpr int probeTimeoutMs = 10'000;

// Beside the program, in its installed helper folder, or in this build's tree (tests and benchmarks). The
// tree counts only for a program inside it: an installed one never loads code from where it was built.
QString helperFile(const char* name) {
    const QDir here(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    const QString file = QString::fromLatin1(name);
    QStringList candidates{here.filePath(file),
                           here.filePath(QStringLiteral(CORVELLAN_INSTALLED_HELPER_FOLDER "/") + file)};
    // The canonical path is empty when the tree does not exist, which drops this candidate. The
    // added slash lets /src/build match /src/build/bin but not /src/build2/bin.
    const QString tree = QFileInfo(QStringLiteral(CORVELLAN_BUILD_TREE)).canonicalFilePath();
    if (!tree.isEmpty() && here.absolutePath().startsWith(tree + QLatin1Char('/')))
        candidates.append(QDir(QStringLiteral(CORVELLAN_BUILD_HELPER_FOLDER)).filePath(file));
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return {};
}

void onCpu(const QString& reason) {
    qInfo().noquote() << QStringLiteral("[GPU] Recognition runs on the CPU: %1.").arg(reason);
}

// Runs the probe; the reason for the CPU when it found nothing ggml's backend would use.
std::optional<QString> probeFindsNoDevice() {
    const QString program = helperFile(GpuProbeProtocol::programName);
    if (program.isEmpty())
        return QStringLiteral("the device probe %1 is missing")
            .arg(QLatin1String(GpuProbeProtocol::programName));
    QProcess probe;
    probe.start(program, {});
    if (!probe.waitForFinished(probeTimeoutMs)) {
        probe.kill();
        probe.waitForFinished();
        return QStringLiteral("the device probe did not finish within %1 s").arg(probeTimeoutMs / 1000);
    }
    // A driver that crashes takes down only the probe and shows up here as an abnormal exit. When
    // the probe fails by itself it writes why to stderr, and that text becomes the logged reason.
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
        return why.isEmpty() ? QStringLiteral("the device probe failed") : why;
    }
    const auto devices = parseProbeReport(probe.readAllStandardOutput());
    if (!hasUsableDevice(devices, qEnvironmentVariableIsSet("GGML_VK_VISIBLE_DEVICES")))
        return devices.empty() ? QStringLiteral("no Vulkan device")
                               : QStringLiteral("no Vulkan GPU (only software devices)");
    return std::nullopt;
}

// Loads the module and registers its devices; the reason when that fails.
std::optional<QString> registerVulkan() {
    const QString path = helperFile(GpuProbeProtocol::moduleName);
    if (path.isEmpty())
        return QStringLiteral("ggml's Vulkan module %1 is missing")
            .arg(QLatin1String(GpuProbeProtocol::moduleName));
    // Never closed: the backend keeps its Vulkan instance and devices for the process's life.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return QStringLiteral("ggml's Vulkan module did not load (%1)")
            .arg(QString::fromLocal8Bit(dlerror()));
    using Init = ggml_backend_reg_t (*)();
    const auto init = reinterpret_cast<Init>(dlsym(module, "ggml_backend_init"));
    if (init == nullptr)
        return QStringLiteral("ggml's Vulkan module has no entry point");
    ggml_backend_reg_t reg = init();
    if (reg == nullptr)
        return QStringLiteral("Vulkan did not start");
    // Checked before registering, so that a backend without devices does not enter the registry
    // that findDevice walks.
    if (ggml_backend_reg_dev_count(reg) == 0)
        return QStringLiteral("ggml's Vulkan backend supports none of the devices");
    ggml_backend_register(reg);
    return std::nullopt;
}

} // namespace

// A device name may hold spaces, so the fields from the third on are joined again: "0 integrated
// Example GPU 7" gives index 0, type "integrated" and name "Example GPU 7". The empty piece after
// the last newline has a single field and is skipped.
std::vector<ProbedDevice> parseProbeReport(const QByteArray& report) {
    std::vector<ProbedDevice> devices;
    for (const QByteArray& line : report.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const QStringList fields = text.split(QLatin1Char(' '));
        bool isNumber = false;
        const int index = fields.value(0).toInt(&isNumber);
        if (fields.size() < 3 || !isNumber || index < 0)
            continue;
        devices.push_back(ProbedDevice{index, fields[1], fields.mid(2).join(QLatin1Char(' '))});
    }
    return devices;
}

bool hasUsableDevice(const std::vector<ProbedDevice>& devices, bool devicesNamed) {
    if (devicesNamed)
        return !devices.empty();
    for (const ProbedDevice& device : devices) {
        if (device.type == QLatin1String(GpuProbeProtocol::discrete) ||
            device.type == QLatin1String(GpuProbeProtocol::integrated))
            return true;
    }
    return false;
}

// Only GPU and IGPU entries advance the count. For a registry of CPU, IGPU, GPU the integrated one
// is 0 and the discrete one 1, so the result is 1, not the registry position 2. Without either
// kind the result is none.
std::optional<int> chooseGpuIndex(const std::vector<enum ggml_backend_dev_type>& registryTypes) {
    std::optional<int> discrete;
    std::optional<int> integrated;
    int gpuIndex = 0;
    for (const enum ggml_backend_dev_type type : registryTypes) {
        if (type == GGML_BACKEND_DEVICE_TYPE_GPU && !discrete)
            discrete = gpuIndex;
        if (type == GGML_BACKEND_DEVICE_TYPE_IGPU && !integrated)
            integrated = gpuIndex;
        if (type == GGML_BACKEND_DEVICE_TYPE_GPU || type == GGML_BACKEND_DEVICE_TYPE_IGPU)
            ++gpuIndex;
    }
    return discrete ? discrete : integrated;
}

namespace {

// The whole search: the switch, the probe, the module, the choice among ggml's devices.
std::optional<Device> findDevice() {
    // Asked first, so that the value 0 starts neither the probe nor the module. Any other value,
    // or none, goes on with the search.
    if (qEnvironmentVariable("CORVELLAN_GPU") == QLatin1String("0")) {
        onCpu(QStringLiteral("GPU use is off (CORVELLAN_GPU=0)"));
        return std::nullopt;
    }
    std::optional<QString> reason = probeFindsNoDevice();
    if (!reason)
        reason = registerVulkan();
    if (reason) {
        onCpu(*reason);
        return std::nullopt;
    }
    std::vector<enum ggml_backend_dev_type> types;
    for (size_t i = 0; i < ggml_backend_dev_count(); ++i)
        types.push_back(ggml_backend_dev_type(ggml_backend_dev_get(i)));
    const std::optional<int> chosen = chooseGpuIndex(types);
    if (!chosen) {
        onCpu(QStringLiteral("ggml registered no GPU device"));
        return std::nullopt;
    }
    int gpuIndex = 0;
    // Turns the chosen number back into a registry entry, so the type filter must stay the same as
    // in chooseGpuIndex, or the name would belong to another device. The count also advances on a
    // GPU that is passed over: a choice of 1 skips number 0 and stops at the next.
    for (size_t i = 0; i < ggml_backend_dev_count(); ++i) {
        ggml_backend_dev_t candidate = ggml_backend_dev_get(i);
        const enum ggml_backend_dev_type type = ggml_backend_dev_type(candidate);
        if (type != GGML_BACKEND_DEVICE_TYPE_GPU && type != GGML_BACKEND_DEVICE_TYPE_IGPU)
            continue;
        if (gpuIndex++ != *chosen)
            continue;
        Device device{*chosen, QString::fromUtf8(ggml_backend_dev_description(candidate))};
        qInfo().noquote() << QStringLiteral("[GPU] Recognition runs on %1 (Vulkan, %2).")
                                 .arg(device.name, QString::fromUtf8(ggml_backend_dev_name(candidate)));
        return device;
    }
    return std::nullopt;
}

} // namespace

// Concurrent first callers wait in call_once until the search ends; afterwards found is only read.
// A search that found nothing is not repeated, and a later change of the environment has no
// effect.
std::optional<Device> device() {
    static std::once_flag once;
    static std::optional<Device> found;
    std::call_once(once, [] { found = findDevice(); });
    return found;
}

QString processorName(const std::optional<Device>& device) {
    return device ? device->name : QString::fromLatin1(RecognitionDevice::cpuName);
}

void reportFallback(const Device& device, const QString& what) {
    qInfo().noquote() << QStringLiteral("[GPU] %1 on %2; it runs on the CPU.").arg(what, device.name);
}

} // namespace GpuBackend
