/*
 * Runs HTTP requests on the calling thread's network manager, with one Exchange object per
 * request. An attempt sends the request and starts its deadline; when the reply finishes, it is
 * turned into an HttpResponse that either leads to another attempt or goes to the caller. The
 * deadline and the body limit both stop an attempt through cutOff, which notes the reason and
 * aborts, so these cases end in finished as well. The calling thread needs a running event loop,
 * since replies and timers arrive there.
 */
#include "platform/http_client.h"

#include "platform/scheduler.h"
#include "reports/crash_reports.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

#include <memory>

namespace kestrow {

namespace {

// 30000 gives "30 s" and 1500 gives "1500 ms": seconds appear where they come out whole.
QString durationText(int ms) {
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// A 503 or a missed deadline is worth another try; a 404 or an oversized body would likely come
// back the same, so neither is repeated.
bool retriesByDefault(const HttpResponse& response) {
    if (response.failure == HttpResponse::Failure::network ||
        response.failure == HttpResponse::Failure::timedOut)
        return true;
    return response.answered() && response.status >= 500;
}

bool isOnApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One request from its first attempt to `done`; it keeps itself alive until then.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(HttpRequest request, HttpDone done, QObject* context)
        : request_(std::move(request)), done_(std::move(done)), context_(context),
          hasContext_(context != nullptr) {}

    void begin() {
        // The caller's reference ends when sendHttp returns; this one holds the object through the
        // pauses between attempts.
        self_ = shared_from_this();
        attempt();
    }

private:
    // A QPointer is null both when no context was given and after the context died; hasContext_
    // tells the two apart.
    bool contextGone() const { return hasContext_ && !context_; }

    void attempt() {
        if (contextGone()) {
            self_.reset();
            return;
        }
        ++attempts_;
        // Bytes and cut-off reason of the previous attempt must not carry over into this one.
        body_.clear();
        cutBy_ = HttpResponse::Failure::none;

        QNetworkRequest request(request_.url);
        for (const auto& [name, value] : request_.headers)
            request.setRawHeader(name, value);
        QNetworkAccessManager& network = threadNetworkManager();
        QNetworkReply* reply =
            request_.method == "GET"
                ? network.get(request)
                : network.sendCustomRequest(request, request_.method, request_.body);
        reply_ = reply;
        // QPointer is cleared before destroyed is emitted, so the finished that follows this abort
        // already sees the context gone and skips done_.
        if (hasContext_)
            QObject::connect(context_, &QObject::destroyed, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > request_.maxBodyBytes)
                cutOff(HttpResponse::Failure::bodyTooLarge);
        });
        // A body sent without a declared length is caught here as it grows; one of exactly
        // maxBodyBytes still passes.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
            body_ += reply->readAll();
            if (body_.size() > request_.maxBodyBytes) cutOff(HttpResponse::Failure::bodyTooLarge);
        });
        // The reference held by this connection keeps the Exchange alive as long as the reply,
        // which lets the other handlers capture a bare this.
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [keep = shared_from_this(), reply] { keep->finished(reply); });

        // The scheduler belongs to the application's event loop; on another thread the request
        // keeps Qt timers of its own.
        if (isOnApplicationThread())
            deadline_.start(request_.deadlineMs);
        else
            QTimer::singleShot(request_.deadlineMs, reply,
                               [this] { cutOff(HttpResponse::Failure::timedOut); });
    }

    void attemptAgainLater() {
        if (isOnApplicationThread())
            pause_.start(request_.retry.delayMs);
        else
            QTimer::singleShot(request_.retry.delayMs,
                               [keep = shared_from_this()] { keep->attempt(); });
    }

    // The first reason wins. cutBy_ has to be set before the abort, because abort can emit
    // finished directly and responseOf reads the reason there.
    void cutOff(HttpResponse::Failure why) {
        if (!reply_ || cutBy_ != HttpResponse::Failure::none) return;
        cutBy_ = why;
        reply_->abort();
    }

    void finished(QNetworkReply* reply) {
        deadline_.stop();
        reply->deleteLater();
        reply_ = nullptr;
        if (contextGone()) {
            self_.reset();
            return;
        }
        const HttpResponse response = responseOf(*reply);
        // retryIf is asked about a successful response too, but its answer then has no effect.
        // With attempts at 3, the first two failures can lead to a new try and the third goes to
        // done_.
        const bool retry =
            request_.retry.retryIf ? request_.retry.retryIf(response) : retriesByDefault(response);
        if (!response.isSuccess() && retry && attempts_ < request_.retry.attempts) {
            attemptAgainLater();
            return;
        }
        // Moving self_ out ends the self-reference, yet keeps the object alive until done_ has
        // returned.
        const auto keep = std::move(self_);
        done_(response);
    }

    HttpResponse responseOf(QNetworkReply& reply) {
        HttpResponse response;
        response.attempts = attempts_;
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.status = status.isValid() ? status.toInt() : 0;
        // The noted reason comes before the reply's own error: an aborted reply reports a
        // cancellation, which would otherwise pass for a network failure.
        switch (cutBy_) {
        case HttpResponse::Failure::timedOut:
            response.failure = cutBy_;
            response.error =
                QStringLiteral("Request timed out after ") + durationText(request_.deadlineMs);
            return response;
        case HttpResponse::Failure::bodyTooLarge:
            response.failure = cutBy_;
            response.error =
                QStringLiteral("Response body larger than %1 bytes").arg(request_.maxBodyBytes);
            return response;
        default:
            break;
        }
        // Qt numbers the failures below the HTTP layer (connection, TLS, proxy) under 200; above
        // that an error only restates the status of an answer that did arrive.
        const QNetworkReply::NetworkError error = reply.error();
        // A 404 comes as error 203 with a status, so it falls through and keeps its body; a
        // connection lost after the status still has a code below 200 and fails.
        if (error != QNetworkReply::NoError && (error < 200 || !status.isValid())) {
            response.failure = HttpResponse::Failure::network;
            response.error = redactSecrets(reply.errorString());
            return response;
        }
        response.body = std::move(body_) + reply.readAll();
        return response;
    }

    HttpRequest request_;
    HttpDone done_;
    QPointer<QObject> context_;
    const bool hasContext_;
    std::shared_ptr<Exchange> self_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    HttpResponse::Failure cutBy_ = HttpResponse::Failure::none;
    int attempts_ = 0;
    Timer deadline_{[this] { cutOff(HttpResponse::Failure::timedOut); }};
    Timer pause_{[this] { attempt(); }};
};

} // namespace

// Created on a thread's first use; QThreadStorage deletes it when that thread ends.
QNetworkAccessManager& threadNetworkManager() {
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) managers.setLocalData(new QNetworkAccessManager());
    return *managers.localData();
}

void sendHttp(HttpRequest request, HttpDone done, QObject* context) {
    std::make_shared<Exchange>(std::move(request), std::move(done), context)->begin();
}

// The path is appended as it is, so it has to bring its own leading slash; scheme is ignored when
// the address already names one.
QString serviceAddress(const QString& hostOrAddress, const QString& path, const QString& scheme) {
    QString base = hostOrAddress.contains(QLatin1String("://"))
                       ? hostOrAddress
                       : scheme + QStringLiteral("://") + hostOrAddress;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

} // namespace kestrow
