/*
 * Turns a list of chat messages into one finished text or one error worded for the user. A
 * completion first finds a key: the user's own from the secure store, reached through a queue that
 * also moves an old preference entry there, else one of the fallback sources. It then settles on a
 * model, posts the request and unpacks the reply. Two function-local states are shared: one holds
 * the current key and remembered model, the other the queue of key steps. The key must be set
 * before the model is picked, because the models list is requested with it.
 */
#include "ai/ai_client.h"

#include "platform/build_settings.h"
#include "platform/http_client.h"
#include "reports/crash_reports.h"
#include "errors.h"
#include "json.h"
#include "platform/preferences.h"
#include "platform/scheduler.h"
#include "platform/secure_store.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <deque>

namespace kestrow {

using ai::AiMessage;
using ai::Outcome;

namespace {

const QString& kOwnKeyItem = kOpenAiKeyEntry;
const QString kLegacyKeyPreference = QStringLiteral("openaiapikey");
const QString kModelPreference = QStringLiteral("openai_model");
const QString kSecureStorageKind = QStringLiteral("Secure storage");
// Order is rank: the first entry that the service lists wins. If it lists gpt-4o-mini and
// gpt-5-mini, the pick is gpt-5-mini.
const std::array<QString, 4> kPreferredModels{QStringLiteral("gpt-5.4-mini"),
                                              QStringLiteral("gpt-5-mini"),
                                              QStringLiteral("gpt-4.1-mini"),
                                              QStringLiteral("gpt-4o-mini")};

// ---- the chat client's run state ----

struct ClientState {
    QString bearer; // the key given before every completion
    // Unset until a choice is worth keeping; once set, _pickModel returns it without looking at
    // the preference or the service again.
    std::optional<QString> chosenModel;
};

ClientState& client() {
    static ClientState state;
    return state;
}

// ---- HTTP ----

// A request goes out again only when the service cannot have acted on it: no connection was
// made, or it answered 429 or 503 (busy, or rate-limited). A time-out or a connection lost after
// sending may have been read and billed.
bool worthRetrying(const HttpResponse& response) {
    if (response.failure == HttpResponse::Failure::notConnected) return true;
    return response.answered() && (response.status == 429 || response.status == 503);
}

// Retry-After in seconds or as an HTTP date; -1 when absent or unreadable.
qint64 retryAfterMs(const HttpResponse& response) {
    const QByteArray value = response.header("Retry-After").trimmed();
    if (value.isEmpty()) return -1;
    bool ok = false;
    // The number form is tried first, so "5" gives 5000 and "-5" gives -1, as if the header were
    // absent. Text that is not a whole number falls through to the date form.
    const qint64 seconds = value.toLongLong(&ok);
    if (ok) return seconds < 0 ? -1 : seconds * 1000;
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    if (!at.isValid()) return -1;
    // A date already past gives 0, which means retry at once; -1 stays reserved for "no usable
    // header".
    return std::max<qint64>(0, Scheduler::instance().now().msecsTo(at));
}

// Gives the wait before another attempt, for the responses that worthRetrying lets through. A
// header of 5 seconds waits 5000 ms, one of 90 seconds is cut to 20000 ms, and a missing one falls
// back to 2000 ms. Taking the minimum before the cast also keeps a large 64-bit value from being
// narrowed to int.
int pauseBefore(const HttpResponse& response) {
    if (response.failure == HttpResponse::Failure::notConnected) return AiClient::kReconnectPauseMs;
    const qint64 asked = retryAfterMs(response);
    if (asked < 0) return AiClient::kBusyPauseMs;
    return static_cast<int>(std::min<qint64>(asked, AiClient::kLongestRetryAfterMs));
}

// The one way out to the service, used for both the models list and completions. The settings are
// read at this point, so a changed base address applies from the next request on. The time limit
// comes from the caller, since a completion has to fit into what is left of its own budget.
void send(const QByteArray& method, const QString& path, const QString& key,
          const QByteArray& body, int totalDeadlineMs, HttpDone done) {
    HttpRequest request;
    request.method = method;
    request.url = QUrl(serviceAddress(AiSettings::fromEnvironment().baseUrl, path));
    request.headers.append({QByteArray("Authorization"), "Bearer " + key.toUtf8()});
    if (method == "POST") request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = body;
    request.sendOnce = method == "POST";
    request.deadlineMs = totalDeadlineMs;
    request.totalDeadlineMs = totalDeadlineMs;
    request.retry.attempts = AiClient::kAttempts;
    // These two work as a pair: worthRetrying decides whether a response gets another attempt, and
    // pauseBefore assumes it was one of those when it computes the wait.
    request.retry.retryIf = worthRetrying;
    request.retry.delayFor = pauseBefore;
    sendHttp(std::move(request), std::move(done));
}

// The service's own words: the "message" of its "error" object, else the body as sent.
QString serviceMessage(const HttpResponse& answer) {
    // An empty body has no words to quote, so the status code stands in for them.
    if (answer.body.isEmpty())
        return QStringLiteral("Request failed with status code %1").arg(answer.status);
    // A body that parses but lacks an "error" object with a text "message" leaves this block
    // without returning and is quoted whole below, just like one that is not JSON. Both ways out
    // pass through redactSecrets, because the result ends up in text shown to the user.
    try {
        const json::Value document =
            json::parse(std::string_view(answer.body.constData(), answer.body.size()));
        if (document.isObject()) {
            const json::Value error = document.asObject().get("error");
            if (error.isObject()) {
                const json::Value message = error.asObject().get("message");
                if (message.isString()) return redactSecrets(QString::fromStdString(message.asString()));
            }
        }
    } catch (const Error&) {
        // Not JSON: the body text is the message.
    }
    return redactSecrets(QString::fromUtf8(answer.body));
}

// Maps a failed response to the exception handed to the caller. Order matters: transport failures
// are sorted out first, and the status is looked at only once the response counts as answered. A
// 401 gets a fixed text and does not quote the service.
std::exception_ptr failureOf(const HttpResponse& answer) {
    if (answer.failure == HttpResponse::Failure::notConnected)
        return std::make_exception_ptr(AiError("Could not reach OpenAI. Check the internet connection."));
    // The 2 minutes in this text mirror AiClient::kTotalDeadlineMs; change them together.
    if (answer.failure == HttpResponse::Failure::timedOut)
        return std::make_exception_ptr(AiError("The AI service did not answer within 2 minutes."));
    if (answer.failure == HttpResponse::Failure::network)
        return std::make_exception_ptr(AiError(
            "The connection to OpenAI broke before its answer arrived. Try again."));
    // Failures without a wording of their own carry the transport's error text in a plain Error,
    // not an AiError.
    if (!answer.answered()) return std::make_exception_ptr(Error(answer.error.toStdString()));
    if (answer.status == 401) return std::make_exception_ptr(AiError(
        "OpenAI rejected the API key. Add your own key in Settings (the gear at the top right of "
        "Create and Library)."));
    const std::string message = serviceMessage(answer).toStdString();
    if (answer.status == 429)
        return std::make_exception_ptr(
            AiError("OpenAI says the key is out of quota or rate-limited: " + message));
    return std::make_exception_ptr(
        AiError("OpenAI request failed (" + std::to_string(answer.status) + "): " + message));
}

json::Value parseBody(const HttpResponse& answer) {
    return json::parse(std::string_view(answer.body.constData(), answer.body.size()));
}

std::string chatBody(const QString& model, const std::vector<AiMessage>& messages) {
    json::Array list;
    for (const AiMessage& message : messages) {
        // Any role other than "system" or "assistant" is sent as "user", so an unexpected role
        // still gives a message with one of these three.
        const std::string role =
            message.role == "system" || message.role == "assistant" ? message.role : "user";
        json::Object item;
        item.set("type", "text");
        item.set("text", message.content);
        json::Object chat;
        chat.set("role", role);
        chat.set("content", json::Array{item});
        list.push_back(chat);
    }
    json::Object body;
    body.set("model", model.toStdString());
    body.set("messages", list);
    return json::encode(body);
}

// The first choice's text; the service sends a message's content as one text or as a list of
// text items.
std::string replyText(const json::Value& document) {
    // Each level is checked for its type before it is opened, so a reply of another shape ends in
    // a missing value here. Missing or empty choices are an error, but a choice without usable
    // content gives an empty string; a caller that needs text has to test for that, as
    // askAboutStrategy does.
    const json::Value choices = document.isObject() ? document.asObject().get("choices") : json::Value();
    if (!choices.isArray() || choices.asArray().empty())
        throw AiError("OpenAI sent back an empty answer.");
    const json::Value first = choices.asArray().at(0);
    const json::Value message = first.isObject() ? first.asObject().get("message") : json::Value();
    const json::Value content = message.isObject() ? message.asObject().get("content") : json::Value();
    if (content.isString()) return content.asString();
    std::string text;
    if (!content.isArray()) return text;
    // Pieces are joined with nothing between them: items with the texts "ab" and "cd" give "abcd".
    // Items without a text are skipped.
    for (const json::Value& item : content.asArray()) {
        if (!item.isObject()) continue;
        const json::Value piece = item.asObject().get("text");
        if (piece.isString()) text += piece.asString();
    }
    return text;
}

// ---- own key: migration and the write chain ----

using Step = std::function<void(std::function<void()> next)>;

// The queue that orders work on the user's own key. running is true from the start of a step until
// that step calls its next; chain holds the steps that have not started.
struct CredentialState {
    bool migrated = false;
    bool running = false;
    std::deque<Step> chain;
};

CredentialState& credentials() {
    static CredentialState state;
    return state;
}

// Starts the front step unless one is under way. Each step must call next exactly once: without
// that call running stays true and every later read or save waits for the rest of the run, and a
// second call would let two steps overlap.
void runChain() {
    CredentialState& s = credentials();
    if (s.running || s.chain.empty()) return;
    // Set before the step is called, because a step or its callbacks may enqueue more work, which
    // comes straight back into this function.
    s.running = true;
    // The step is moved out and popped before it runs. It may call next at once, and that nested
    // runChain has to find the following step at the front, not this one again.
    Step step = std::move(s.chain.front());
    s.chain.pop_front();
    step([] {
        credentials().running = false;
        runChain();
    });
}

// Steps run one at a time in the order queued. The store orders its own calls, but the move of
// an older version's key first waits for the preferences: a key saved or read meanwhile must
// still come after it.
void enqueue(Step step) {
    credentials().chain.push_back(std::move(step));
    runChain();
}

QString failureText(const SecureStoreResult& result) {
    return result.errorMessage.isEmpty() ? result.errorCode : result.errorMessage;
}

// An empty key deletes the item.
void writeOwn(const QString& key, std::function<void(bool)> done) {
    const QString trimmed = key.trimmed();
    auto written = [done](const SecureStoreResult& result) {
        if (!result.ok) CrashReports::record(kSecureStorageKind, failureText(result), {}, true);
        if (done) done(result.ok);
    };
    if (trimmed.isEmpty())
        SecureStore::remove(kOwnKeyItem, written);
    else
        SecureStore::write(kOwnKeyItem, trimmed, written);
}

// The test for a non-empty ending is needed because every string ends with the empty one. Without
// it, a user's own legacy key would count as shared and be dropped by migrate.
bool isOldSharedKey(const QString& key, const AiSettings& settings) {
    const bool endsLikeOld =
        !settings.oldSharedKeyEnding.isEmpty() && key.endsWith(settings.oldSharedKeyEnding);
    return endsLikeOld || key == settings.sharedKey;
}

// A key kept in the preferences by older versions moves into the secure store once per run;
// the preference goes only when the store holds the key (or when it was a shared key).
void migrate() {
    CredentialState& s = credentials();
    if (s.migrated) return;
    // Set before the step has run, so several own() calls in quick succession queue the move only
    // once. The flag lives in memory, so a move whose write failed is tried again in the next run.
    s.migrated = true;
    enqueue([](std::function<void()> next) {
        Preferences::getInstance([next](Preferences* preferences) {
            if (!preferences) return next();
            const QString legacy =
                preferences->getString(kLegacyKeyPreference).value_or(QString()).trimmed();
            if (legacy.isEmpty()) return next();
            // Registered before anything else happens to the key, so that a failure report from
            // the write below already knows it as a secret.
            CrashReports::addSecret(legacy);
            if (isOldSharedKey(legacy, AiSettings::fromEnvironment())) {
                // A shared key is dropped, not moved, since in the secure store it would pass for
                // the user's own key and take precedence over the fallback sources.
                preferences->remove(kLegacyKeyPreference);
                return next();
            }
            writeOwn(legacy, [preferences, next](bool ok) {
                if (ok) preferences->remove(kLegacyKeyPreference);
                next();
            });
        });
    });
}

// A missing, unreadable or blank file gives an empty string, and the search goes on to the next
// source. Trimming drops the line break that editors tend to leave at the end, which would
// otherwise end up in the Authorization header.
QString keyFromFile() {
    QFile file(AiClient::keyFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return {};
    const QString key = QString::fromUtf8(file.readAll()).trimmed();
    if (!key.isEmpty()) CrashReports::addSecret(key);
    return key;
}

} // namespace

AiSettings AiSettings::fromEnvironment() {
    AiSettings settings;
    settings.baseUrl = environmentSetting("KESTROW_OPENAI_URL");
    if (settings.baseUrl.isEmpty()) settings.baseUrl = QStringLiteral("https://api.openai.com");
    settings.sharedKey = environmentSetting("KESTROW_OPENAI_SHARED_KEY");
    settings.oldSharedKeyEnding = environmentSetting("KESTROW_OPENAI_OLD_SHARED_KEY_ENDING");
    if (!settings.sharedKey.isEmpty()) CrashReports::addSecret(settings.sharedKey);
    return settings;
}

// ---- AiClient ----

void AiClient::key(std::function<void(QString)> done) {
    OpenAiCredentials::own([done](const QString& own) {
        if (!own.isEmpty()) return done(own);
        done(fallbackKey().second);
    });
}

std::pair<AiKeySource, QString> AiClient::fallbackKey() {
    const QString fromFile = keyFromFile();
    if (!fromFile.isEmpty()) return {AiKeySource::keyFile, fromFile};
    const QString fromEnvironment = environmentSetting("OPENAI_API_KEY");
    if (!fromEnvironment.isEmpty()) {
        CrashReports::addSecret(fromEnvironment);
        return {AiKeySource::environment, fromEnvironment};
    }
    // Needs no addSecret here, unlike the environment key above, because fromEnvironment has
    // already registered it.
    const QString shared = AiSettings::fromEnvironment().sharedKey;
    return {shared.isEmpty() ? AiKeySource::none : AiKeySource::shared, shared};
}

QString AiClient::keyFile() {
    QString home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty()) home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QStringLiteral(".");
    return home + QStringLiteral("/.kestrow/openai_key");
}

void AiClient::usingSharedKey(std::function<void(bool)> done) {
    // Compares values, not sources, so a user who saved the shared key as their own also gets
    // true.
    key([done](const QString& key) { done(key == AiSettings::fromEnvironment().sharedKey); });
}

bool AiClient::hasBuiltInKey() {
    return !AiSettings::fromEnvironment().sharedKey.isEmpty();
}

// A model from the preference and a pick made from the service's list are both kept for the run.
// The fallback given for a missing key or a failed list is not kept, so the next call tries again.
// Failures never reach done as errors; it gets a model name in each case.
void AiClient::_pickModel(std::function<void(QString)> done) {
    ClientState& state = client();
    if (state.chosenModel) return done(*state.chosenModel);
    Preferences::getInstance([done](Preferences* preferences) {
        ClientState& state = client();
        const QString preferred =
            preferences ? preferences->getString(kModelPreference).value_or(QString()) : QString();
        if (!preferred.isEmpty()) {
            state.chosenModel = preferred;
            return done(preferred);
        }
        if (state.bearer.isEmpty()) return done(kFallbackModel);
        send("GET", QStringLiteral("/v1/models"), state.bearer, {}, AiClient::kModelsDeadlineMs,
             [done](const HttpResponse& answer) {
                 if (!answer.isSuccess()) return done(kFallbackModel);
                 QStringList listed;
                 try {
                     const json::Value data = parseBody(answer).asObject().get("data");
                     for (const json::Value& model : data.asArray()) {
                         if (model.isObject())
                             listed << QString::fromStdString(json::textOf(model.asObject(), "id"));
                     }
                 } catch (const Error&) {
                     return done(kFallbackModel); // an unreadable list is a failed one
                 }
                 QString chosen = kFallbackModel;
                 for (const QString& candidate : kPreferredModels) {
                     if (listed.contains(candidate)) {
                         chosen = candidate;
                         break;
                     }
                 }
                 // Kept even when none of the preferred models was listed and chosen is still the
                 // fallback, because the service did answer.
                 client().chosenModel = chosen;
                 done(chosen);
             });
    });
}

void AiClient::complete(const std::vector<AiMessage>& messages, ai::Then<std::string> done) {
    // Taken before the key lookup, so waiting for the key queue, the secure store and the models
    // list all count against the budget.
    const QDateTime started = Scheduler::instance().now();
    key([messages, done, started](const QString& key) {
        // _pickModel reads the key from this shared state, so it has to be stored first. The
        // completion itself uses the captured copy, which another complete() call running
        // meanwhile cannot change.
        client().bearer = key;
        // Without any key the service can only refuse; say so without asking it.
        if (key.isEmpty()) {
            // Reuses the text for a refused key. This relies on a default HttpResponse counting as
            // answered, since failureOf checks that before the status.
            HttpResponse rejected;
            rejected.status = 401;
            done(Outcome<std::string>::failed(failureOf(rejected)));
            return;
        }
        _pickModel([messages, done, key, started](const QString& model) {
            const QByteArray body = QByteArray::fromStdString(chatBody(model, messages));
            // The model choice came out of the same two minutes.
            const qint64 left =
                kTotalDeadlineMs - started.msecsTo(Scheduler::instance().now());
            send("POST", QStringLiteral("/v1/chat/completions"), key, body,
                 static_cast<int>(std::max<qint64>(left, 1)),
                 [done](const HttpResponse& answer) {
                     if (!answer.isSuccess()) {
                         done(Outcome<std::string>::failed(failureOf(answer)));
                         return;
                     }
                     try {
                         done(Outcome<std::string>::of(replyText(parseBody(answer))));
                     } catch (...) {
                         done(Outcome<std::string>::current());
                     }
                 });
        });
    });
}

void AiClient::resetForTests() {
    client() = {};
}

// ---- OpenAiCredentials ----

void OpenAiCredentials::own(std::function<void(QString)> done) {
    // Called before the read is queued, so on the first call the move of an old key stands ahead
    // of it.
    migrate();
    // Waits for every write asked before, then reads outside the chain.
    enqueue([done](std::function<void()> next) {
        // The chain is released first, so a slow read holds nobody up. A write queued behind this
        // step can therefore be handed to the store before this read is.
        next();
        SecureStore::read(kOwnKeyItem, [done](const SecureStoreResult& result) {
            if (!result.ok) CrashReports::record(kSecureStorageKind, failureText(result), {}, false);
            done(result.ok ? result.value.value_or(QString()).trimmed() : QString());
        });
    });
}

void OpenAiCredentials::saveOwn(const QString& key, std::function<void(bool)> done) {
    enqueue([key, done](std::function<void()> next) {
        writeOwn(key, [done, next](bool ok) {
            // The caller is told before the next step starts. If done saves or reads a key again,
            // that work joins the end of the queue because this step still counts as running.
            if (done) done(ok);
            next();
        });
    });
}

void OpenAiCredentials::resetForTests() {
    credentials().migrated = false;
}

} // namespace kestrow
