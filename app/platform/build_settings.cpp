#include "platform/build_settings.h"

namespace kestrow {

namespace {

QString env(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

} // namespace

BuildSettings BuildSettings::fromEnvironment() {
    return {env("KESTROW_ANALYTICS_URL"), env("KESTROW_ANALYTICS_ID"), env("KESTROW_STATIC_HOST"),
            env("KESTROW_WEBSITE"), env("KESTROW_DEVELOPER_WORD"),
            env("KESTROW_ALPACA_GUEST_KEY_ID"), env("KESTROW_ALPACA_GUEST_SECRET")};
}

QString websiteAddress(const BuildSettings& settings) {
    if (settings.website.isEmpty() || settings.website.contains(QLatin1String("://")))
        return settings.website;
    return QStringLiteral("https://") + settings.website;
}

} // namespace kestrow
