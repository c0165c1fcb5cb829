#pragma once

// The page-view and run events sent to the web-analytics collection service as a browser would
// send them. Nothing here reports a failure: the caller goes on either way.

#include "platform/build_settings.h"

#include <QString>

#include <functional>

namespace kestrow {

inline constexpr int kStartRequestTimeoutMs = 10'000;

// Percent-encodes a query value as HTML forms do: letters, digits and -_.!~*'() stay, a space
// becomes "+".
QString encodeQueryComponent(const QString& value);

// Sends one hit for the event; `done` runs when it was answered, failed, timed out or was
// skipped (no address or identifier configured, or the current folder's path holds the
// developer word).
void send_ga_event(const QString& eventName, std::function<void()> done = {},
                   const BuildSettings& settings = BuildSettings::fromEnvironment());

} // namespace kestrow
