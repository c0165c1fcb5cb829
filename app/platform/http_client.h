#pragma once

// The application's one way to make an HTTP request. Each attempt has a total deadline, from
// sending to the last byte of the body: Qt's own transfer timeout restarts at every byte, so a
// server that trickles would hold a request for ever. Bodies are capped, failures may be retried
// by a policy, and every error text passes through the error reports' redactor.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

namespace kestrow {

struct HttpResponse;

struct HttpRetryPolicy {
    int attempts = 1; // in all, the first included
    int delayMs = 0;  // the wait before each further attempt
    // Whether a failed attempt is tried again; unset: when no answer arrived (no connection,
    // deadline) or the status is 5xx.
    std::function<bool(const HttpResponse&)> retryIf;
    // The wait before the attempt after this failed one; unset: delayMs.
    std::function<int(const HttpResponse&)> delayFor;
};

struct HttpRequest {
    static constexpr int kDefaultDeadlineMs = 30'000;
    static constexpr qint64 kDefaultMaxBodyBytes = 16 * 1024 * 1024;

    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers; // sent in this order
    QByteArray body;
    int deadlineMs = kDefaultDeadlineMs; // per attempt
    // From the first attempt's start to the last one's end, pauses included; 0: none. An attempt
    // is cut off when it runs out, and no further attempt starts that could not end before it.
    int totalDeadlineMs = 0;
    // Never sent a second time behind the caller's back: Qt resends a request whose connection
    // closes before the answer starts, which for a request that costs money, or acts, is one
    // too many. Such a close then fails the attempt as a broken connection.
    bool sendOnce = false;
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    HttpRetryPolicy retry;
};

struct HttpResponse {
    enum class Failure {
        none,         // an answer arrived whole, whatever its status
        notConnected, // no connection was made (refused, no such host): nothing was sent
        network,      // the connection broke before the answer was whole: it may have been read
        timedOut,    // the deadline cut the attempt off
        bodyTooLarge // the body went over the limit; the attempt was cut off
    };

    Failure failure = Failure::none;
    int status = 0;  // 0 when no status arrived
    QByteArray body; // empty unless the answer arrived whole
    QString error;   // what went wrong, redacted; empty on success
    int attempts = 0;
    QList<std::pair<QByteArray, QByteArray>> headers; // of an answer that arrived

    // The first value of a header (names ignore case), empty when absent.
    QByteArray header(const QByteArray& name) const;

    bool answered() const { return failure == Failure::none; }
    bool isSuccess() const { return answered() && status >= 200 && status < 300; }
};

using HttpDone = std::function<void(const HttpResponse&)>;

// Sends the request from the calling thread's network manager; `done` runs once, on that
// thread, after the last attempt. With a `context`, destroying it cancels the request and
// `done` never runs.
void sendHttp(HttpRequest request, HttpDone done, QObject* context = nullptr);

// The calling thread's network manager (a manager may only be used on its own thread).
QNetworkAccessManager& threadNetworkManager();

// A build setting's host or address followed by `path`: a bare host gets `scheme`, and slashes
// ending the base are dropped ("api.example.com/" + "/v1" → "https://api.example.com/v1").
QString serviceAddress(const QString& hostOrAddress, const QString& path,
                       const QString& scheme = QStringLiteral("https"));

} // namespace kestrow
