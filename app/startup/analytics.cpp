/*
 * Turns an event name into one HTTP request that carries its data in the query string.
 * send_ga_event first rules out the cases that send nothing, then reads or makes the client
 * identifier in the preferences. Once the attempt to store it has called back, sendHit builds the
 * address and headers and starts the request. The caller's callback is handed down this whole
 * chain, and each way out has to run it, because start-up goes on to the remote configuration only
 * from there.
 */
#include "startup/analytics.h"

#include "platform/console.h"
#include "platform/http_client.h"
#include "platform/preferences.h"

#include <QDir>
#include <QUrl>
#include <QUuid>

#include <utility>
#include <vector>

namespace kestrow {

namespace {

using Pair = std::pair<QByteArray, QByteArray>;

QUrl addressOf(const QString& hostOrAddress) {
    return QUrl(serviceAddress(hostOrAddress, {}));
}

// QUrl::port() is -1 when the address names no port, so "localhost" stays bare while
// "localhost:8080" keeps its port.
QString hostAndPort(const QUrl& url) {
    return url.port() < 0 ? url.host()
                          : url.host() + QLatin1Char(':') + QString::number(url.port());
}

std::vector<Pair> headers(const BuildSettings& settings) {
    QUrl referer = addressOf(settings.website);
    // Only the referer is forced to https; the page address in hitAddress is built with http.
    // Without a configured website the referer goes out as an empty value.
    referer.setScheme(QStringLiteral("https"));
    return {
        {"authority", addressOf(settings.website).host().toUtf8()},
        {"sec-ch-ua", R"(" Not;A Brand";v="99", "Google Chrome";v="97", "Chromium";v="97")"},
        {"sec-ch-ua-mobile", "?0"},
        {"user-agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                       "like Gecko) Chrome/97.0.4692.99 Safari/537.36"},
        {"sec-ch-ua-platform", R"("Windows")"},
        {"accept", "*/*"},
        {"sec-fetch-site", "same-origin"},
        {"sec-fetch-mode", "cors"},
        {"sec-fetch-dest", "empty"},
        {"referer", settings.website.isEmpty() ? QByteArray() : referer.toString().toUtf8()},
        {"accept-language", "en-US,en;q=0.9,zh-TW;q=0.8,zh;q=0.7"},
        {"Accept-Encoding", "gzip"},
    };
}

QString hitAddress(const BuildSettings& settings, const QString& clientId,
                   const QString& eventName) {
    const QString page = QStringLiteral("http://") +
                         hostAndPort(addressOf(settings.staticHost)) +
                         QStringLiteral("/msix/ga_test.html");
    // A vector rather than a map, so that the parameters go out in the order written here.
    const std::vector<std::pair<QString, QString>> query = {
        {"v", "2"},
        {"tid", settings.analyticsId},
        {"gtm", "2oe2g0"},
        {"_p", "1321458448"},
        {"sr", "2048x1152"},
        {"ul", "en-us"},
        {"cid", clientId},
        {"_s", "1"},
        {"dl", page},
        {"dt", ""},
        {"sid", "1645349554"},
        {"sct", "1"},
        {"seg", "1"},
        {"en", eventName},
    };
    QStringList pairs;
    // Only the values are encoded. The keys go in as they stand, so a new key must hold nothing
    // that needs escaping. The event "page_view" gives "en=page_view".
    for (const auto& [key, value] : query)
        pairs.append(key + QLatin1Char('=') + encodeQueryComponent(value));
    return serviceAddress(settings.analyticsUrl, QStringLiteral("/g/collect?")) +
           pairs.join(QLatin1Char('&'));
}

void sendHit(const BuildSettings& settings, const QString& clientId, const QString& eventName,
             std::function<void()> done) {
    const QString address = hitAddress(settings, clientId, eventName);
    consoleLine(QStringLiteral("url: ") + address);
    HttpRequest request;
    // The values are percent-encoded by now, and fromEncoded reads them as such instead of
    // encoding them again. In strict mode malformed text gives an invalid URL rather than a
    // repaired one.
    request.url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
    for (const auto& [name, value] : headers(settings))
        request.headers.append({name, value});
    request.deadlineMs = kStartRequestTimeoutMs;
    sendHttp(std::move(request), [done](const HttpResponse& response) {
        // The status is printed but not judged. Of the failures, only a time-out gets a console
        // line.
        if (response.answered()) {
            consoleLine(QString::fromUtf8(response.body));
            consoleLine(QString::number(response.status));
        } else if (response.failure == HttpResponse::Failure::timedOut) {
            consoleLine(response.error);
        }
        // Stands outside the branches so that a failed hit lets the caller go on just like an
        // answered one.
        if (done) done();
    });
}

} // namespace

// Works on UTF-8 bytes, not characters, so one non-ASCII character gives several escapes: "é"
// becomes "%C3%A9", and "a b&c" becomes "a+b%26c".
QString encodeQueryComponent(const QString& value) {
    static const QByteArray kept = "-_.!~*'()";
    QString out;
    for (const char c : value.toUtf8()) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and
        // come out as a wrong hexadecimal number.
        const auto u = static_cast<unsigned char>(c);
        // In "%%1" the first percent sign is literal and %1 takes the value, padded to two digits
        // and then upper-cased: byte 0x0A gives "%0A".
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            kept.contains(c))
            out += QLatin1Char(c);
        else if (c == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

void send_ga_event(const QString& eventName, std::function<void()> done,
                   const BuildSettings& settings) {
    auto finish = [done] {
        if (done) done();
    };
    if (settings.analyticsUrl.isEmpty() || settings.analyticsId.isEmpty()) {
        finish();
        return;
    }
    // The test for an empty word has to come first: each string contains the empty string, so an
    // unset word would otherwise suppress every hit.
    if (!settings.developerWord.isEmpty() && QDir::currentPath().contains(settings.developerWord)) {
        finish();
        return;
    }
    Preferences::getInstance([settings, eventName, finish](Preferences* preferences) {
        if (!preferences) {
            finish();
            return;
        }
        // value_or evaluates its argument first, so a new UUID is made on each call and dropped
        // when one is already stored.
        QString clientId = preferences->getString(QStringLiteral("uuid"))
                               .value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
        // The result of the save is ignored: when it fails the hit is still sent, with an
        // identifier that a later start may not find again.
        preferences->setString(QStringLiteral("uuid"), clientId,
                               [settings, clientId, eventName, finish](bool) {
                                   sendHit(settings, clientId, eventName, finish);
                               });
    });
}

} // namespace kestrow
