#include "platform/build_settings.h"

namespace kestrow {

namespace {

QString env(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

QString envOr(const char* name, const QString& fallback) {
    const QString value = env(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

BuildSettings BuildSettings::fromEnvironment() {
    return {env("KESTROW_ANALYTICS_URL"), env("KESTROW_ANALYTICS_ID"), env("KESTROW_STATIC_HOST"),
            env("KESTROW_WEBSITE"), env("KESTROW_DEVELOPER_WORD"),
            env("KESTROW_ALPACA_GUEST_KEY_ID"), env("KESTROW_ALPACA_GUEST_SECRET"),
            env("KESTROW_COMMUNITY_URL"),
            envOr("KESTROW_MARKET_DATA_SITE", QStringLiteral("https://alpaca.markets")),
            envOr("KESTROW_AI_PLATFORM_SITE", QStringLiteral("https://platform.openai.com"))};
}

QString webAddress(const QString& hostOrAddress) {
    if (hostOrAddress.isEmpty() || hostOrAddress.contains(QLatin1String("://")))
        return hostOrAddress;
    return QStringLiteral("https://") + hostOrAddress;
}

QString websiteAddress(const BuildSettings& settings) {
    return webAddress(settings.website);
}

} // namespace kestrow
