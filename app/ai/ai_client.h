#pragma once

// The one door to the chat-completion service: which API key to use, which chat model, one
// completion, and every failure a user can meet turned into an AiError fit to be shown as is.
// OpenAiCredentials keeps the user's own key in the secure store.

#include "ai/outcome.h"
#include "ai_prompts.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrow {

// Deployment values of the AI service; none is compiled in.
struct AiSettings {
    QString baseUrl;            // KESTROW_OPENAI_URL, default "https://api.openai.com"
    QString sharedKey;          // KESTROW_OPENAI_SHARED_KEY: the built-in shared key, trimmed
    QString oldSharedKeyEnding; // KESTROW_OPENAI_OLD_SHARED_KEY_ENDING: what older versions
                                // stored of their shared key; empty matches nothing

    // Read afresh at every call; the shared key is registered with the error reports' redactor.
    static AiSettings fromEnvironment();
};

// Where the key in use comes from, in the order the sources are tried.
enum class AiKeySource { own, keyFile, environment, shared, none };

class AiClient {
public:
    static inline const QString kFallbackModel = QStringLiteral("gpt-4o-mini");
    // A whole request, model choice and pauses included, may take this long: a long
    // completion takes well over a minute.
    static constexpr int kTotalDeadlineMs = 120'000;
    // The models list is short; it does not hold a request up for long.
    static constexpr int kModelsDeadlineMs = 15'000;
    // A refused connection is tried again after this pause, up to kAttempts in all.
    static constexpr int kReconnectPauseMs = 1'000;
    // A 429 or 503 is tried again after its Retry-After, at most kLongestRetryAfterMs, or after
    // kBusyPauseMs without one.
    static constexpr int kBusyPauseMs = 2'000;
    static constexpr int kLongestRetryAfterMs = 20'000;
    static constexpr int kAttempts = 3;

    // The key in use: the own key, else the key file, else OPENAI_API_KEY, else the built-in key
    // (possibly empty).
    static void key(std::function<void(QString)> done);
    // $USERPROFILE, else $HOME, else ".", followed by "/.kestrow/openai_key".
    static QString keyFile();
    // The key a request uses when the user has no own key: the key file, else OPENAI_API_KEY,
    // else the built-in key; `none` (with an empty key) when all three are empty.
    static std::pair<AiKeySource, QString> fallbackKey();
    static void usingSharedKey(std::function<void(bool)> done);
    static bool hasBuiltInKey();

    // The preference "openai_model", else the first preferred model the key may use, else the
    // fallback. Only a choice made from a listed answer is remembered for the run.
    static void _pickModel(std::function<void(QString)> done);

    // The text of the first choice, or an AiError with the message for the user.
    static void complete(const std::vector<ai::AiMessage>& messages, ai::Then<std::string> done);

    // Forgets the chosen model and the client's key.
    static void resetForTests();
};

// The secure-storage entry of the user's own AI key.
inline const QString kOpenAiKeyEntry = QStringLiteral("openai_api_key");

class OpenAiCredentials {
public:
    // The user's own key, "" when there is none (also when the store cannot be read).
    static void own(std::function<void(QString)> done);
    // Queues a write of the trimmed key (an empty one deletes it); writes run one at a time in
    // the order asked. `done` gets whether the write succeeded.
    static void saveOwn(const QString& key, std::function<void(bool ok)> done = {});

    // Forgets the migration flag; the write chain must be idle.
    static void resetForTests();
};

} // namespace kestrow
