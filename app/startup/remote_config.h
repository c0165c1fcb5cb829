#pragma once

// The remote switch that can disable this build: a JSON document on the static-file host.

#include "platform/build_settings.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kestrow {

struct RemoteConfigOutcome {
    bool disabled = false;
    QString failure; // the printed error when the check failed; the build then stays enabled
};

// Whether a fetched document disables the build: only the text "false" at
// parameters → BUILD_1_ENABLED → defaultValue → value does. A body that is not a JSON object or
// lacks a key on that path is a FormatError.
bool remoteConfigDisables(const QByteArray& body);

// Fetches the document (10 s at most) and prints it, or the failure; an empty static-file host
// skips the check.
void checkRemoteConfig(std::function<void(const RemoteConfigOutcome&)> done,
                       const BuildSettings& settings = BuildSettings::fromEnvironment());

} // namespace kestrow
