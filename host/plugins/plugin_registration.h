#pragma once

#include "platform/channel_registry.h"

namespace kestrow {

// Registers the platform plug-ins, each under its own registration name, before the application
// code runs: start-up reads the preferences and starts cloud sync at once. Written by hand; the
// name is the one the start-up steps use (see the README's fixed names).
void RegisterGeneratedPlugins(ChannelRegistry& registry);

} // namespace kestrow
