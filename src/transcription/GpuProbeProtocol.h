#pragma once

// What the program and its device probe, corvellan-gpu-probe (transcription/GpuProbeMain.cpp), agree on.
namespace GpuProbeProtocol {

inline constexpr const char* programName = "corvellan-gpu-probe";
// ggml's Vulkan backend, loaded once the probe found a device for it.
inline constexpr const char* moduleName = "libggml-vulkan.so";

// The device types of the probe's lines.
inline constexpr const char* discrete = "discrete";
inline constexpr const char* integrated = "integrated";
inline constexpr const char* virtualGpu = "virtual";
inline constexpr const char* cpu = "cpu";
inline constexpr const char* other = "other";

// Exit statuses besides 0.
inline constexpr int noLoader = 2;
inline constexpr int noDriver = 3;

} // namespace GpuProbeProtocol
