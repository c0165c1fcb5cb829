/*
 * Reads the settings from environment variables on each call, with surrounding blanks removed, and
 * completes bare host names to addresses.
 */
#include "platform/build_settings.h"

namespace kestrow {

QString environmentSetting(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

namespace {

QString envOr(const char* name, const QString& fallback) {
    const QString value = environmentSetting(name);
    // A variable holding only blanks is already trimmed to empty, so it takes the fallback too.
    return value.isEmpty() ? fallback : value;
}

} // namespace

BuildSettings BuildSettings::fromEnvironment() {
    // The values are matched to the fields by position and all are strings, so a swapped pair
    // would still compile; keep the order of the struct.
    return {environmentSetting("KESTROW_ANALYTICS_URL"),
            environmentSetting("KESTROW_ANALYTICS_ID"),
            environmentSetting("KESTROW_STATIC_HOST"),
            environmentSetting("KESTROW_WEBSITE"),
            environmentSetting("KESTROW_DEVELOPER_WORD"),
            environmentSetting("KESTROW_ALPACA_GUEST_KEY_ID"),
            environmentSetting("KESTROW_ALPACA_GUEST_SECRET"),
            environmentSetting("KESTROW_COMMUNITY_URL"),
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
