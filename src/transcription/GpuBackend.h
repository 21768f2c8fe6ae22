#pragma once

#include <QByteArray>
#include <QString>

#include <ggml-backend.h>

#include <optional>
#include <vector>

// The GPU that the ggml engines (whisper.cpp, the transducer) recognise on. ggml's Vulkan backend is a module
// loaded only once a separate probe process has found a device for it, so that the Vulkan loader and the
// drivers never enter a program on a machine without a GPU.
namespace GpuBackend {

// One line of the probe's report.
struct ProbedDevice {
    int index = 0;
    QString type; // a GpuProbeProtocol type name
    QString name;

    bool operator==(const ProbedDevice&) const = default;
};

// The probe's lines; a line that does not parse is left out.
std::vector<ProbedDevice> parseProbeReport(const QByteArray& report);

// Whether ggml's backend will find a device among these: a discrete or integrated GPU, or any device at all
// when GGML_VK_VISIBLE_DEVICES names the devices (a CPU-type software device, for tests).
bool hasUsableDevice(const std::vector<ProbedDevice>& devices, bool devicesNamed);

// The index among ggml's GPU devices (GPU and integrated GPU, counted as whisper.cpp's and the transducer's
// gpu_device counts them) of the one to use: the first discrete GPU, else the first integrated one.
std::optional<int> chooseGpuIndex(const std::vector<enum ggml_backend_dev_type>& registryTypes);

struct Device {
    int gpuIndex = 0; // for the engines' gpu_device
    QString name;     // as the driver names it
};

// The device of this process, found by the first call (later calls return the same); none when
// CORVELLAN_GPU=0, or without a loader, driver or device, or when the backend does not start: the engines
// then run on the CPU, and one log line said why. Any thread.
std::optional<Device> device();

// "CPU" or the device's name, as the model cards show it.
QString processorName(const std::optional<Device>& device);

// Logs that work meant for the device moves to the CPU, and why.
void reportFallback(const Device& device, const QString& what);

// An engine's load with the device, made again on the CPU (device then none) when it gives nothing on the
// GPU or throws there: an initialisation or memory failure of the GPU never costs the model.
template <typename Load>
auto loadWithFallback(std::optional<Device>& device, Load load) -> decltype(load(device)) {
    const auto attempt = [&]() -> decltype(load(device)) {
        try {
            return load(device);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    auto context = attempt();
    if (context == nullptr && device) {
        reportFallback(*device, QStringLiteral("The model did not load"));
        device.reset();
        context = attempt();
    }
    return context;
}

} // namespace GpuBackend
