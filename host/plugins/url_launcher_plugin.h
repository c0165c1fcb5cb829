#pragma once

#include "platform/channel_registry.h"

namespace kestrow {

// Hands web addresses to the desktop's default handler.
//
// Methods: "launch" {url} → true when a handler took it.
class UrlLauncherPlugin {
public:
    static void registerWith(PluginRegistrar& registrar);
};

} // namespace kestrow
