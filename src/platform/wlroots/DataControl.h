/*
 * Supplies the request numbers, interface descriptions and listener tables for driving either
 * protocol through generic wl_proxy calls. A caller picks the interfaces by the connection's
 * protocol, creates its objects with them and attaches listeners before their events are
 * dispatched.
 */
#pragma once

#include "ext-data-control-v1-client-protocol.h"
#include "platform/wayland/WaylandConnection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

// The data-control protocols, spoken by hand: both carry the same messages in the same order; only the
// interfaces of the objects differ. The clipboard reader and the server of the program's own clipboard
// share these.
namespace DataControl {

// Each number counts within its own object's requests, which is why they repeat. destroyRequest is
// for devices, sources and offers; on the manager, 1 is getDataDevice.
constexpr uint32_t createDataSource = 0;
constexpr uint32_t getDataDevice = 1;
constexpr uint32_t setSelection = 0;
constexpr uint32_t setPrimarySelection = 2;
constexpr uint32_t destroyRequest = 1;
constexpr uint32_t offerRequest = 0;
constexpr uint32_t receiveRequest = 0;

struct Interfaces {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
};

inline Interfaces interfacesOf(WaylandConnection::DataControl protocol) {
    if (protocol == WaylandConnection::DataControl::standard)
        return {&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
                &ext_data_control_source_v1_interface};
    return {&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
            &zwlr_data_control_source_v1_interface};
}

// The proxy is freed by this call and must not be used again.
inline void destroy(wl_proxy* proxy) {
    wl_proxy_marshal_flags(proxy, destroyRequest, nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
}

// The listener must outlive the proxy, as libwayland keeps only its address; data is passed to
// every callback.
template <typename Listener> void listen(wl_proxy* proxy, const Listener& listener, void* data) {
    wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

// Members stand in event opcode order, by which libwayland picks the function to call.
struct DeviceListener {
    void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
    void (*selection)(void*, wl_proxy*, wl_proxy*);
    void (*finished)(void*, wl_proxy*);
    void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
};
struct OfferListener {
    void (*offer)(void*, wl_proxy*, const char*);
};
struct SourceListener {
    void (*send)(void*, wl_proxy*, const char*, int);
    void (*cancelled)(void*, wl_proxy*);
};

} // namespace DataControl
