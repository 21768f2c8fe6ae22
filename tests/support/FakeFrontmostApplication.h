/*
 * Reports whatever application the test has put in its public field, or none once that is reset.
 * named sets only the name and identifier and leaves the rest at their defaults.
 */
#pragma once

#include "platform/FrontmostApplication.h"

class FakeFrontmostApplication final : public FrontmostApplication {
public:
    std::optional<ApplicationInfo> current() const override { return application; }

    static ApplicationInfo named(const QString& name, const QString& identifier) {
        ApplicationInfo info;
        info.name = name;
        info.identifier = identifier;
        return info;
    }

    std::optional<ApplicationInfo> application = named("Gedit", "gedit");
};
