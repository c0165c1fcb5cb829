#pragma once

// Hosts and identifiers that differ between builds and deployments. Each is empty unless its
// environment variable sets it; an empty value switches its feature off (no analytics hit, no
// remote check, no developer skip).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

struct BuildSettings {
    QString analyticsUrl;  // KESTROW_ANALYTICS_URL: the collection service's address
    QString analyticsId;   // KESTROW_ANALYTICS_ID: the measurement identifier
    QString staticHost;    // KESTROW_STATIC_HOST: the static-file host (a host or an address)
    QString website;       // KESTROW_WEBSITE: the product web site (a host or an address)
    QString developerWord; // KESTROW_DEVELOPER_WORD: analytics stay off under such a folder
    // KESTROW_ALPACA_GUEST_KEY_ID and KESTROW_ALPACA_GUEST_SECRET: the shared market-data key
    // pair for users without their own; a build without it asks for the user's own keys.
    QString alpacaGuestKeyId;
    QString alpacaGuestSecret;
    // KESTROW_COMMUNITY_URL: the invitation link to the product's community channel.
    QString community;
    // KESTROW_MARKET_DATA_SITE and KESTROW_AI_PLATFORM_SITE: where users get their own keys;
    // these two default to the vendors' public sites.
    QString marketDataSite;
    QString aiPlatformSite;

    static BuildSettings fromEnvironment();
};

// An environment variable's value without surrounding blanks; empty when it is not set.
QString environmentSetting(const char* name);

// A host name or an address as an address: "https://" is put in front of a bare host.
QString webAddress(const QString& hostOrAddress);

// The web site as an address: "https://" is put in front of a bare host.
QString websiteAddress(const BuildSettings& settings);

// What the screens read of the build settings.
class BuildInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString website READ website CONSTANT)
public:
    using QObject::QObject;
    QString website() const { return websiteAddress(BuildSettings::fromEnvironment()); }
};

} // namespace kestrow
