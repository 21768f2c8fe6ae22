#pragma once

#include <QString>

// The processor the on-device ggml models recognise on, as the model cards name it: "CPU" or the GPU's name,
// set by the engines each time a model has loaded; empty before the first.
namespace RecognitionDevice {

QString name();
void setName(const QString& name);

inline constexpr const char* cpuName = "CPU";

} // namespace RecognitionDevice
