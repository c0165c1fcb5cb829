/*
 * Signs a user in anonymously at the identity service, keeps that user across runs and hands out
 * id tokens, renewing them shortly before they run out. The known channel methods first go through
 * whenRestored, which reads the kept user once and queues callers until the read has ended.
 * Callers that want the same thing wait in lists in a shared AuthState, and the one request sent
 * for the first of them answers the whole list. idToken does not start the read itself, so it
 * reports nobody signed in until a channel call has restored or created a user.
 */
#include "cloud_auth_plugin.h"

#include "cloud_core_plugin.h"
#include "platform/console.h"
#include "platform/http_client.h"
#include "platform/scheduler.h"
#include "platform/secure_store.h"
#include "reports/crash_reports.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace kestrow {

namespace {

const QString kIdentityService = QStringLiteral("The cloud identity service");
const QString kTokenService = QStringLiteral("The cloud token service");
// A token is renewed this long before the service says it runs out.
constexpr int kExpiryMarginSeconds = 60;

struct User {
    QString uid;
    QString refreshToken;
    QString idToken; // empty until one is fetched
    // The renewal margin is already taken off, so comparing with the current time is enough. A
    // restored user has no expiry yet; its empty idToken is tested first.
    QDateTime expires;
};

// Callbacks hold this through a shared_ptr, so an answer that arrives after registerWith has
// installed a new state still finds the old one and changes only that.
struct AuthState {
    enum class Restore { notStarted, running, done };
    Restore restore = Restore::notStarted;
    // Set only when the store could not be read; an absent or unreadable entry is no failure. It
    // stays for the life of the state, so signInAnonymously refuses to create an account while a
    // kept user may still be there.
    std::optional<ChannelReply> restoreFailure;
    std::vector<std::function<void()>> afterRestore;

    std::optional<User> user;
    // Emptied by a successful sign-in only; a failed one leaves these callers waiting for the
    // next.
    std::vector<ChannelReplyFn> userWaiters;
    std::vector<ChannelReplyFn> signInWaiters;
    std::vector<CloudAuthPlugin::TokenDone> tokenWaiters;
};

// Returned by reference so that registerWith can replace the whole state.
std::shared_ptr<AuthState>& state() {
    static std::shared_ptr<AuthState> current = std::make_shared<AuthState>();
    return current;
}

QJsonObject userReply(const User& user) {
    return {{QStringLiteral("uid"), user.uid}};
}

// Runs before rememberUser, so the tokens are registered as secrets before an error text from the
// store can reach the console.
void keepSecret(const User& user) {
    CrashReports::addSecret(user.refreshToken);
    if (!user.idToken.isEmpty()) CrashReports::addSecret(user.idToken);
}

// The id token is left out: it is short-lived, and the refresh token is enough to get another.
void rememberUser(const User& user) {
    const QJsonObject kept{{QStringLiteral("uid"), user.uid},
                           {QStringLiteral("refreshToken"), user.refreshToken}};
    SecureStore::write(CloudAuthPlugin::kUserKey,
                       QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)),
                       [](const SecureStoreResult& result) {
                           // The session goes on; only the next run will not find this user.
                           if (!result.ok)
                               consoleLine(QStringLiteral("The cloud user could not be kept: ") +
                                           redactSecrets(result.errorMessage));
                       });
}

// A lifetime of "3600" gives a time 3540 seconds from now. One of 45, or one that is missing or no
// number, gives the present moment, so the token counts as run out at once and the next idToken
// call renews it.
QDateTime expiryAfter(const QJsonValue& seconds) {
    // The services send the lifetime as a decimal text.
    const int lifetime = seconds.isString() ? seconds.toString().toInt() : seconds.toInt();
    return Scheduler::instance().now().addSecs(std::max(lifetime - kExpiryMarginSeconds, 0));
}

HttpRequest postTo(const QString& base, const QString& path, const CloudAppOptions& app) {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(serviceAddress(base, path));
    // In a header rather than the address, so that no logged address carries the key.
    request.headers.emplace_back("X-Goog-Api-Key", app.apiKey.toUtf8());
    request.deadlineMs = cloud::kDeadlineMs;
    return request;
}

void whenRestored(const std::shared_ptr<AuthState>& s, std::function<void()> then) {
    if (s->restore == AuthState::Restore::done) {
        then();
        return;
    }
    // Queued before the check for a running read, so the first caller is served by the same loop
    // as those that join later.
    s->afterRestore.push_back(std::move(then));
    if (s->restore == AuthState::Restore::running) return;
    // Set before the read starts: if the store answered within the call, setting it afterwards
    // would overwrite "done" and leave later callers queued.
    s->restore = AuthState::Restore::running;
    SecureStore::read(CloudAuthPlugin::kUserKey, [s](const SecureStoreResult& result) {
        if (!result.ok) {
            s->restoreFailure = ChannelReply::failure(result.errorCode, result.errorMessage);
        } else if (result.value) {
            // Text that is not JSON gives an empty object, hence two empty strings and the branch
            // for an unreadable user.
            const QJsonObject kept = QJsonDocument::fromJson(result.value->toUtf8()).object();
            const QString uid = kept.value(QStringLiteral("uid")).toString();
            const QString refresh = kept.value(QStringLiteral("refreshToken")).toString();
            if (!uid.isEmpty() && !refresh.isEmpty()) {
                // Without an id token, the first idToken call has to renew.
                s->user = User{uid, refresh, {}, {}};
                keepSecret(*s->user);
            } else {
                consoleLine(QStringLiteral("The kept cloud user is unreadable; a new one signs in"));
            }
        }
        // Set before the queue runs, so a callback that comes back to whenRestored is served
        // directly. The exchange empties the list first, which keeps the loop valid if a callback
        // adds to it.
        s->restore = AuthState::Restore::done;
        for (auto& then : std::exchange(s->afterRestore, {}))
            then();
    });
}

// The user is in place before any waiter runs, so a waiter that asks for an id token at once finds
// it. The reply is built beforehand and does not depend on what the waiters do.
void signedIn(const std::shared_ptr<AuthState>& s, User user) {
    keepSecret(user);
    s->user = std::move(user);
    rememberUser(*s->user);
    const QJsonObject reply = userReply(*s->user);
    for (auto& waiter : std::exchange(s->userWaiters, {}))
        waiter(ChannelReply::success(reply));
    for (auto& waiter : std::exchange(s->signInWaiters, {}))
        waiter(ChannelReply::success(reply));
}

void failSignIn(const std::shared_ptr<AuthState>& s, const ChannelReply& failure) {
    for (auto& waiter : std::exchange(s->signInWaiters, {}))
        waiter(failure);
}

// Expects the restore to be done. A user already present is returned as is, so repeated calls do
// not create more accounts.
void signInAnonymously(const std::shared_ptr<AuthState>& s, ChannelReplyFn reply) {
    if (s->user) {
        reply(ChannelReply::success(userReply(*s->user)));
        return;
    }
    s->signInWaiters.push_back(std::move(reply));
    // Three calls before the answer arrives make one request and get three replies. Success and
    // failure both empty the list, so a call after a failure sends a new request.
    if (s->signInWaiters.size() > 1) return;
    const std::optional<CloudAppOptions> app = CloudCorePlugin::defaultApp();
    if (!app) {
        failSignIn(s, cloud::noApp());
        return;
    }
    HttpRequest request = postTo(app->authUrl, QStringLiteral("/v1/accounts:signUp"), *app);
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = R"({"returnSecureToken":true})";
    // Never retried: a sign-up that reached the service but lost its answer would leave a second
    // account behind.
    sendHttp(std::move(request), [s](const HttpResponse& response) {
        if (!response.isSuccess()) {
            failSignIn(s, cloud::failureOf(response, kIdentityService));
            return;
        }
        const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
        User user{answer.value(QStringLiteral("localId")).toString(),
                  answer.value(QStringLiteral("refreshToken")).toString(),
                  answer.value(QStringLiteral("idToken")).toString(),
                  expiryAfter(answer.value(QStringLiteral("expiresIn")))};
        // A success status alone is not enough: a body that is not JSON yields empty strings and
        // is turned down here, before anything is stored.
        if (user.uid.isEmpty() || user.refreshToken.isEmpty() || user.idToken.isEmpty()) {
            failSignIn(s, ChannelReply::failure(QStringLiteral("failed"),
                                                kIdentityService +
                                                    QStringLiteral(" sent no user or tokens")));
            return;
        }
        signedIn(s, std::move(user));
    });
}

// Waiters get either a token and an empty failure, or an empty token and the reason.
void finishTokens(const std::shared_ptr<AuthState>& s, const QString& token,
                  const ChannelReply& failure) {
    for (auto& waiter : std::exchange(s->tokenWaiters, {}))
        waiter(token, failure);
}

// Needs a signed-in user, which idToken has checked, and at least one token waiter to answer.
void renewToken(const std::shared_ptr<AuthState>& s) {
    const std::optional<CloudAppOptions> app = CloudCorePlugin::defaultApp();
    if (!app) {
        finishTokens(s, {}, cloud::noApp());
        return;
    }
    HttpRequest request = postTo(app->tokenUrl, QStringLiteral("/v1/token"), *app);
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = "grant_type=refresh_token&refresh_token=" +
                   QUrl::toPercentEncoding(s->user->refreshToken);
    // Unlike a sign-up, a renewal creates no account, so it may be repeated after a lost answer.
    request.retry.attempts = 2;
    request.retry.delayMs = 1000;
    // The answer belongs to the user signed in when the request left; the copy lets the callback
    // notice that another has taken its place.
    const QString uid = s->user->uid;
    sendHttp(std::move(request), [s, uid](const HttpResponse& response) {
        if (!s->user || s->user->uid != uid) {
            finishTokens(s, {}, ChannelReply::failure(QStringLiteral("failed"),
                                                      QStringLiteral("The cloud user changed")));
            return;
        }
        if (!response.isSuccess()) {
            finishTokens(s, {}, cloud::failureOf(response, kTokenService));
            return;
        }
        const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
        const QString idToken = answer.value(QStringLiteral("id_token")).toString();
        const QString refresh = answer.value(QStringLiteral("refresh_token")).toString();
        if (idToken.isEmpty()) {
            finishTokens(s, {}, ChannelReply::failure(QStringLiteral("failed"),
                                                      kTokenService + QStringLiteral(" sent no token")));
            return;
        }
        User& user = *s->user;
        user.idToken = idToken;
        user.expires = expiryAfter(answer.value(QStringLiteral("expires_in")));
        // The service may send a new refresh token or none. An empty one keeps the old, and the
        // store is written only when the token really changed.
        const bool newRefresh = !refresh.isEmpty() && refresh != user.refreshToken;
        if (newRefresh) user.refreshToken = refresh;
        keepSecret(user);
        if (newRefresh) rememberUser(user);
        finishTokens(s, idToken, {});
    });
}

} // namespace

void CloudAuthPlugin::idToken(bool renew, TokenDone done) {
    const std::shared_ptr<AuthState> s = state();
    if (!s->user) {
        done({}, ChannelReply::failure(QStringLiteral("unauthenticated"),
                                       QStringLiteral("Nobody is signed in to the cloud")));
        return;
    }
    const bool fresh = !s->user->idToken.isEmpty() && Scheduler::instance().now() < s->user->expires;
    if (fresh && !renew) {
        done(s->user->idToken, {});
        return;
    }
    // A caller that finds a renewal under way joins it, even with renew set, instead of starting a
    // second one.
    s->tokenWaiters.push_back(std::move(done));
    if (s->tokenWaiters.size() == 1) renewToken(s);
}

void CloudAuthPlugin::registerWith(PluginRegistrar& registrar) {
    state() = std::make_shared<AuthState>();
    registrar.addChannel(kCloudAuthChannel, [](const QString& method, const QJsonValue&,
                                               ChannelReplyFn reply) {
        const std::shared_ptr<AuthState> s = state();
        if (method == QLatin1String("currentUser")) {
            whenRestored(s, [s, reply] {
                if (s->restoreFailure)
                    reply(*s->restoreFailure);
                else
                    reply(ChannelReply::success(s->user ? QJsonValue(userReply(*s->user))
                                                        : QJsonValue::Null));
            });
        } else if (method == QLatin1String("waitForUser")) {
            whenRestored(s, [s, reply] {
                // Where currentUser answers null, this keeps the reply until signedIn runs.
                if (s->user)
                    reply(ChannelReply::success(userReply(*s->user)));
                else
                    s->userWaiters.push_back(reply);
            });
        } else if (method == QLatin1String("signInAnonymously")) {
            // Waiting for the restore first lets a kept user be found before a new account is
            // made.
            whenRestored(s, [s, reply] {
                if (s->restoreFailure)
                    reply(*s->restoreFailure);
                else
                    signInAnonymously(s, reply);
            });
        } else {
            reply(ChannelReply::failure(QStringLiteral("not-implemented"),
                                        QStringLiteral("Unknown cloud authentication method ") +
                                            method));
        }
    });
}

} // namespace kestrow
