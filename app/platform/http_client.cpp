/*
 * Sends an HTTP request through Qt with a deadline per attempt, an optional total deadline, a body
 * size limit and retries. The exchange owns itself from its start until just before the caller's
 * callback; if the context object goes first, it ends without calling back. A timeout or an
 * oversized body is recorded and then aborts the reply, so these cases reach the same finished
 * handler as an ordinary answer. That handler builds the response and chooses between another
 * attempt and the callback.
 */
#include "platform/http_client.h"

#include "platform/scheduler.h"
#include "reports/crash_reports.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

namespace kestrow {

namespace {

// Whole seconds are written as seconds: 3000 gives "3 s", 1500 gives "1500 ms".
QString durationText(int ms) {
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// Applies when the request brings no retryIf: an answered 503 is tried again, an answered 404 is
// not.
bool retriesByDefault(const HttpResponse& response) {
    if (response.failure == HttpResponse::Failure::notConnected ||
        response.failure == HttpResponse::Failure::network ||
        response.failure == HttpResponse::Failure::timedOut)
        return true;
    return response.answered() && response.status >= 500;
}

// A request body that cannot be rewound.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Counts the bytes QIODevice has already pulled into its own buffer too: of 10 bytes with 4
    // buffered and unread, 6 + 4 are available.
    qint64 bytesAvailable() const override {
        return data_.size() - offset_ + QIODevice::bytesAvailable();
    }
    bool reset() override { return false; }
    bool atEnd() const override { return offset_ >= data_.size() && QIODevice::atEnd(); }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, data_.size() - offset_);
        std::memcpy(out, data_.constData() + offset_, static_cast<std::size_t>(n));
        offset_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 offset_ = 0;
};

// Failures that come before any byte of the request could leave.
bool neverConnected(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    // Other errors, such as the remote host closing the connection, can follow sent bytes and are
    // reported as network.
    default:
        return false;
    }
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
        // Must wait until a shared pointer owns the object, so it cannot move to the constructor;
        // from here the caller's pointer may go.
        self_ = shared_from_this();
        started_ = Scheduler::instance().now();
        attempt();
    }

private:
    bool contextGone() const { return hasContext_ && !context_; }

    // What is left of the total deadline; the attempt deadline when there is none.
    qint64 msLeft() const {
        if (request_.totalDeadlineMs <= 0) return request_.deadlineMs;
        // Falls below zero once the total has passed: 5000 ms in total with 5200 gone gives -200,
        // which attempt clamps to 0.
        return request_.totalDeadlineMs - started_.msecsTo(Scheduler::instance().now());
    }

    void attempt() {
        // The context may have been destroyed during the pause before this attempt.
        if (contextGone()) {
            self_.reset();
            return;
        }
        ++attempts_;
        // A partial body or a cut-off reason left by the previous attempt would otherwise end up
        // in this one's response.
        body_.clear();
        cutBy_ = HttpResponse::Failure::none;

        QNetworkRequest request(request_.url);
        for (const auto& [name, value] : request_.headers)
            request.setRawHeader(name, value);
        QNetworkAccessManager& network = threadNetworkManager();
        QNetworkReply* reply = nullptr;
        if (request_.sendOnce) {
            // A body that can be read only once leaves Qt nothing to send again.
            auto* body = new OneShotBody(request_.body);
            // A sequential device has no size Qt could ask for, so an unbuffered upload needs its
            // length stated; buffering would give Qt a copy it could rewind.
            request.setHeader(QNetworkRequest::ContentLengthHeader, request_.body.size());
            request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            reply = network.sendCustomRequest(request, request_.method, body);
            // The upload reads from the device while the reply runs, so the reply owns it.
            body->setParent(reply);
        } else if (request_.method == "GET") {
            reply = network.get(request);
        } else {
            reply = network.sendCustomRequest(request, request_.method, request_.body);
        }
        reply_ = reply;
        // Qt clears QPointers before it emits destroyed, so contextGone is already true when this
        // abort leads to finished.
        if (hasContext_)
            QObject::connect(context_, &QObject::destroyed, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
            // Refuses by the announced length before the body is downloaded; the readyRead check
            // covers answers that announce none.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > request_.maxBodyBytes)
                cutOff(HttpResponse::Failure::bodyTooLarge);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
            body_ += reply->readAll();
            if (body_.size() > request_.maxBodyBytes) cutOff(HttpResponse::Failure::bodyTooLarge);
        });
        // This capture holds the exchange until the reply is deleted, which the plain this in the
        // reply's other handlers relies on.
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [keep = shared_from_this(), reply] { keep->finished(reply); });

        // The scheduler belongs to the application's event loop; on another thread the request
        // keeps Qt timers of its own.
        const int deadline =
            static_cast<int>(std::clamp<qint64>(msLeft(), 0, request_.deadlineMs));
        // Kept for the error text: with 10 s per attempt but 2500 ms left in total, it says "2500
        // ms".
        attemptDeadlineMs_ = deadline;
        // finished stops deadline_; the Qt timer is bound to the reply and goes with it.
        if (isOnApplicationThread())
            deadline_.start(deadline);
        else
            QTimer::singleShot(deadline, reply, [this] { cutOff(HttpResponse::Failure::timedOut); });
    }

    // self_ is still set here and keeps the exchange alive once the old reply has been deleted.
    void attemptAgainLater(int delayMs) {
        if (isOnApplicationThread())
            pause_.start(delayMs);
        else
            QTimer::singleShot(delayMs, [keep = shared_from_this()] { keep->attempt(); });
    }

    void cutOff(HttpResponse::Failure why) {
        // The first reason wins, and a timer that fires after the reply has finished does nothing.
        // The reason is set before abort because finished reads it.
        if (!reply_ || cutBy_ != HttpResponse::Failure::none) return;
        cutBy_ = why;
        reply_->abort();
    }

    void finished(QNetworkReply* reply) {
        deadline_.stop();
        // The reply is still emitting the signal handled here, so it must not be deleted directly.
        reply->deleteLater();
        reply_ = nullptr;
        if (contextGone()) {
            self_.reset();
            return;
        }
        const HttpResponse response = responseOf(*reply);
        const bool retry =
            request_.retry.retryIf ? request_.retry.retryIf(response) : retriesByDefault(response);
        // The first attempt counts: a limit of 3 allows two retries.
        if (!response.isSuccess() && retry && attempts_ < request_.retry.attempts) {
            const int delay = request_.retry.delayFor ? request_.retry.delayFor(response)
                                                      : request_.retry.delayMs;
            // A pause that would end at the total deadline leaves no time to try.
            if (request_.totalDeadlineMs <= 0 || delay < msLeft()) {
                // A negative delay from delayFor means no pause.
                attemptAgainLater(std::max(0, delay));
                return;
            }
        }
        // Ends the self-ownership before the callback, while the local pointer keeps done_ alive
        // during the call.
        const auto keep = std::move(self_);
        done_(response);
    }

    HttpResponse responseOf(QNetworkReply& reply) {
        HttpResponse response;
        response.attempts = attempts_;
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.status = status.isValid() ? status.toInt() : 0;
        // After an abort Qt reports only a cancelled operation, so the recorded reason is looked
        // at first.
        switch (cutBy_) {
        case HttpResponse::Failure::timedOut:
            response.failure = cutBy_;
            response.error =
                QStringLiteral("Request timed out after ") + durationText(attemptDeadlineMs_);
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
        // A 404 is error 203 with a valid status and passes as an answer; a connection lost in
        // mid-body is a failure even though a status arrived.
        if (error != QNetworkReply::NoError && (error < 200 || !status.isValid())) {
            response.failure = neverConnected(error) ? HttpResponse::Failure::notConnected
                                                     : HttpResponse::Failure::network;
            response.error = redactSecrets(reply.errorString());
            return response;
        }
        response.headers = reply.rawHeaderPairs();
        response.body = std::move(body_) + reply.readAll();
        return response;
    }

    HttpRequest request_;
    HttpDone done_;
    QPointer<QObject> context_;
    // Tells a request made without a context from one whose context was destroyed; context_ is
    // null in both cases.
    const bool hasContext_;
    std::shared_ptr<Exchange> self_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    HttpResponse::Failure cutBy_ = HttpResponse::Failure::none;
    int attempts_ = 0;
    QDateTime started_;
    int attemptDeadlineMs_ = 0;
    Timer deadline_{[this] { cutOff(HttpResponse::Failure::timedOut); }};
    Timer pause_{[this] { attempt(); }};
};

} // namespace

QByteArray HttpResponse::header(const QByteArray& name) const {
    // The first match wins; a missing header and an empty one look the same to the caller.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// A network manager may be used only on the thread it lives in, so each thread gets its own at
// first use; the thread storage deletes it when the thread ends.
QNetworkAccessManager& threadNetworkManager() {
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) managers.setLocalData(new QNetworkAccessManager());
    return *managers.localData();
}

// The calling thread needs a running event loop until the exchange ends, as the reply's signals
// arrive there.
void sendHttp(HttpRequest request, HttpDone done, QObject* context) {
    std::make_shared<Exchange>(std::move(request), std::move(done), context)->begin();
}

QString serviceAddress(const QString& hostOrAddress, const QString& path, const QString& scheme) {
    QString base = hostOrAddress.contains(QLatin1String("://"))
                       ? hostOrAddress
                       : scheme + QStringLiteral("://") + hostOrAddress;
    // The path brings its own leading slash: "host//" with "/v1" ends in "host/v1".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

} // namespace kestrow
