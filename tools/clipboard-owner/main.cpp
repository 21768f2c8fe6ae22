// A Wayland or X11 client that owns the clipboard, for end-to-end tests and benchmarks: it offers the types
// it is given and answers only some of them, as a busy or hung application leaves the others.
//
//   clipboard-owner [--x11] TYPE DATA [TYPE DATA ...]
//
// A DATA of "-" is never answered: the reader's pipe stays open and empty (on X11: no SelectionNotify)
// until the owner ends; on X11 a DATA of "+N" is N bytes of 'x'. Prints "ready" once its offer is the
// clipboard, and ends when another client replaces it or its input closes.
#include "X11Owner.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Owner {
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    std::vector<std::pair<std::string, std::string>> types;
    std::vector<int> unanswered;
    bool cancelled = false;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* owner = static_cast<Owner*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !owner->seat)
        owner->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        owner->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void send(void* data, zwlr_data_control_source_v1*, const char* type, int fd) {
    auto* owner = static_cast<Owner*>(data);
    for (const auto& [offered, content] : owner->types) {
        if (offered != type)
            continue;
        if (content == "-") {
            owner->unanswered.push_back(fd);
            return;
        }
        for (size_t written = 0; written < content.size();) {
            const ssize_t n = write(fd, content.data() + written, content.size() - written);
            if (n <= 0)
                break;
            written += size_t(n);
        }
    }
    close(fd);
}

void cancelled(void* data, zwlr_data_control_source_v1*) {
    static_cast<Owner*>(data)->cancelled = true;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool x11 = argc > 1 && std::strcmp(argv[1], "--x11") == 0;
    const int first = x11 ? 2 : 1;
    if (argc - first < 2 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: clipboard-owner [--x11] TYPE DATA [TYPE DATA ...]\n");
        return 2;
    }
    Owner owner;
    for (int i = first; i + 1 < argc; i += 2)
        owner.types.emplace_back(argv[i], argv[i + 1]);
    if (x11)
        return runX11Owner(owner.types);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "clipboard-owner: no compositor\n");
        return 1;
    }
    static const wl_registry_listener registryListener = {&global, [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &owner);
    wl_display_roundtrip(display);
    if (!owner.seat || !owner.manager) {
        std::fprintf(stderr, "clipboard-owner: no data-control\n");
        return 1;
    }
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(owner.manager, owner.seat);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(owner.manager);
    static const zwlr_data_control_source_v1_listener sourceListener = {&send, &cancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &owner);
    for (const auto& [type, content] : owner.types)
        zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    while (!owner.cancelled) {
        wl_display_flush(display);
        if (!waitForDisplayOrInput(wl_display_get_fd(display)) || wl_display_dispatch(display) < 0)
            break;
    }
    for (int fd : owner.unanswered)
        close(fd);
    wl_display_disconnect(display);
    return 0;
}
