// corvellan-gpu-probe: lists the machine's Vulkan devices, one line each ("<index> <type> <name>", the type
// one of discrete, integrated, virtual, cpu, other), in a process of its own: looking loads every installed
// driver, and Mesa's keep LLVM mapped (about 50 MB) in whichever process loaded them, also without a GPU.
// Exit status 2: no Vulkan loader; 3: the loader found no driver or could not start; the reason on stderr.
#include "transcription/GpuProbeProtocol.h"

#include <vulkan/vulkan.h>

#include <dlfcn.h>

#include <cstdio>
#include <vector>

namespace {

const char* typeName(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return GpuProbeProtocol::discrete;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return GpuProbeProtocol::integrated;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return GpuProbeProtocol::virtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return GpuProbeProtocol::cpu;
    default:
        return GpuProbeProtocol::other;
    }
}

} // namespace

int main() {
    void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (loader == nullptr) {
        std::fprintf(stderr, "no Vulkan loader (libvulkan.so.1)\n");
        return GpuProbeProtocol::noLoader;
    }
    const auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
    const auto createInstance =
        getProc ? reinterpret_cast<PFN_vkCreateInstance>(getProc(nullptr, "vkCreateInstance")) : nullptr;
    if (createInstance == nullptr) {
        std::fprintf(stderr, "the Vulkan loader lacks vkCreateInstance\n");
        return GpuProbeProtocol::noLoader;
    }
    // ggml's backend needs Vulkan 1.2.
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    VkInstance instance = VK_NULL_HANDLE;
    if (const VkResult result = createInstance(&info, nullptr, &instance); result != VK_SUCCESS) {
        std::fprintf(stderr, "no Vulkan driver (vkCreateInstance: %d)\n", int(result));
        return GpuProbeProtocol::noDriver;
    }
    const auto enumerate =
        reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(getProc(instance, "vkEnumeratePhysicalDevices"));
    const auto properties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
        getProc(instance, "vkGetPhysicalDeviceProperties"));
    uint32_t count = 0;
    std::vector<VkPhysicalDevice> devices;
    if (enumerate && properties && enumerate(instance, &count, nullptr) == VK_SUCCESS) {
        devices.resize(count);
        if (enumerate(instance, &count, devices.data()) < VK_SUCCESS)
            count = 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties device{};
        properties(devices[i], &device);
        std::printf("%u %s %s\n", i, typeName(device.deviceType), device.deviceName);
    }
    if (const auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(getProc(instance, "vkDestroyInstance")))
        destroy(instance, nullptr);
    return 0;
}
