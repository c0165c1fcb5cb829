/*
 * Reads and writes a key pair in the secure store through callbacks, one queued step at a time. A
 * read by own first waits for the one-time move of a pair out of the preferences, then joins the
 * same queue as the saves. Store failures become crash reports and still let the queue go on. All
 * of this shares one State that has no lock, so calls and callbacks must not overlap across
 * threads.
 */
#include "alpaca_credentials.h"

#include "platform/build_settings.h"
#include "platform/console.h"
#include "reports/crash_reports.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"

#include <deque>
#include <memory>
#include <vector>

namespace kestrow {

namespace {

const QString kSecureStorageKind = QStringLiteral("Secure storage");

// ---- the secure store ----

using Failed = std::function<void(const QString& error)>;

QString errorText(const SecureStoreResult& result) {
    return result.errorCode + QStringLiteral(": ") + result.errorMessage;
}

// A successful result without a value gives the empty text, so callers cannot tell a missing entry
// from an empty one.
void storeRead(const QString& key, std::function<void(const QString&)> done, Failed failed) {
    SecureStore::read(key, [done = std::move(done),
                            failed = std::move(failed)](const SecureStoreResult& result) {
        if (!result.ok) return failed(errorText(result));
        done(result.value.value_or(QString()));
    });
}

// Writes a non-empty value, deletes the entry for an empty one.
void storePut(const QString& key, const QString& value, std::function<void()> done,
              Failed failed) {
    auto answer = [done = std::move(done), failed = std::move(failed)](const SecureStoreResult& r) {
        if (!r.ok) return failed(errorText(r));
        done();
    };
    if (value.isEmpty())
        SecureStore::remove(key, std::move(answer));
    else
        SecureStore::write(key, value, std::move(answer));
}

// ---- the one queue of reads and writes ----

// Each step gets the function that starts the next one; it calls it exactly once.
using Step = std::function<void(std::function<void()> next)>;

struct State {
    std::deque<Step> queue;
    bool running = false;
    enum class Migration { notRun, running, done } migration = Migration::notRun;
    std::vector<std::function<void()>> afterMigration;
    int generation = 0; // work of a run before resetForTests is dropped
};

State& state() {
    static State s;
    return s;
}

void runNext() {
    State& s = state();
    if (s.queue.empty()) {
        s.running = false;
        return;
    }
    s.running = true;
    // The step leaves the queue before it runs: it may call next at once or enqueue more work, and
    // both change the deque.
    Step step = std::move(s.queue.front());
    s.queue.pop_front();
    // A step begun before a reset holds the old number, say 0 against 1, so its late next cannot
    // start a second chain beside the new one.
    const int generation = s.generation;
    step([generation] {
        if (generation == state().generation) runNext();
    });
}

void enqueue(Step step) {
    State& s = state();
    s.queue.push_back(std::move(step));
    // While a chain is running, the current step's next picks up the new work; starting it here
    // too would run two steps at once.
    if (!s.running) runNext();
}

void finishMigration() {
    State& s = state();
    s.migration = State::Migration::done;
    // The mark is set and the list moved out before the calls, so a callback that reaches
    // afterMigration again runs directly instead of growing the list being walked.
    const auto waiting = std::move(s.afterMigration);
    s.afterMigration.clear();
    for (const auto& fn : waiting)
        fn();
}

void removeLegacy(Preferences* prefs) {
    // The results of both removals are ignored, so that waiting reads go on even if an old entry
    // stays behind.
    prefs->remove(kAlpacaKeyEntry, [prefs](bool) {
        prefs->remove(kAlpacaSecretEntry, [](bool) { finishMigration(); });
    });
}

// Every branch has to end in finishMigration, directly or through removeLegacy, because the reads
// held in afterMigration start only from there.
void migrate(Preferences* prefs) {
    if (!prefs) {
        consoleLine(QStringLiteral("could not read the preferences: the old key pair stays there"));
        return finishMigration();
    }
    const QString keyId = prefs->getString(kAlpacaKeyEntry).value_or(QString());
    const QString secret = prefs->getString(kAlpacaSecretEntry).value_or(QString());
    if (keyId.isEmpty() && secret.isEmpty()) return finishMigration();
    // Nothing here is worth moving: a guest or empty key id, or a key id without its secret, is
    // just deleted from the preferences.
    if (AlpacaCredentials::isShared(keyId) || secret.isEmpty()) return removeLegacy(prefs);
    // The old entries go only once the pair is safely in the key store; otherwise they stay
    // for the next start to try again.
    AlpacaCredentials::saveOwn(keyId, secret, [prefs](bool ok) {
        if (ok) return removeLegacy(prefs);
        finishMigration();
    });
}

void afterMigration(std::function<void()> fn) {
    State& s = state();
    if (s.migration == State::Migration::done) return fn();
    // The callback is stored before the migration starts, so it is already in the list if the
    // migration finishes within getInstance. Calls made while it is running only wait.
    s.afterMigration.push_back(std::move(fn));
    if (s.migration == State::Migration::running) return;
    s.migration = State::Migration::running;
    Preferences::getInstance(migrate);
}

} // namespace

void AlpacaCredentials::own(PairDone done) {
    afterMigration([done = std::move(done)] {
        enqueue([done](std::function<void()> next) {
            // A failure in either read gives a wholly empty pair, even if the key id was already
            // read, and is recorded without a popup.
            auto failed = [done, next](const QString& error) {
                CrashReports::record(kSecureStorageKind, error, {}, false);
                done({});
                next();
            };
            storeRead(
                kAlpacaKeyEntry,
                [done, next, failed](const QString& keyId) {
                    // Both reads belong to one step, so no queued save can land between them and
                    // pair an old key id with a new secret.
                    storeRead(
                        kAlpacaSecretEntry,
                        [done, next, keyId](const QString& secret) {
                            done({keyId, secret});
                            next();
                        },
                        failed);
                },
                failed);
        });
    });
}

// Does not wait for the migration, since migrate itself calls this and would otherwise wait for
// its own end.
void AlpacaCredentials::saveOwn(const QString& keyId, const QString& secret,
                                std::function<void(bool ok)> done) {
    // Trimming happens before the empty check in storePut, so a value of only spaces deletes its
    // entry.
    enqueue([keyId = keyId.trimmed(), secret = secret.trimmed(),
             done = std::move(done)](std::function<void()> next) {
        auto finish = [done, next](bool ok) {
            if (done) done(ok);
            next();
        };
        auto failed = [finish](const QString& error) {
            CrashReports::record(kSecureStorageKind, error, {}, true);
            finish(false);
        };
        // The secret is put only after the key id succeeded; the first failure skips the rest and
        // gives false.
        storePut(
            kAlpacaKeyEntry, keyId,
            [secret, finish, failed] {
                storePut(kAlpacaSecretEntry, secret, [finish] { finish(true); }, failed);
            },
            failed);
    });
}

bool AlpacaCredentials::isShared(const QString& keyId) {
    return keyId.isEmpty() || keyId == guestPair().keyId;
}

KeyPair AlpacaCredentials::guestPair() {
    const BuildSettings settings = BuildSettings::fromEnvironment();
    // Both halves are registered before the pair is handed out, so that reports can mask them from
    // its first use.
    CrashReports::addSecret(settings.alpacaGuestKeyId);
    CrashReports::addSecret(settings.alpacaGuestSecret);
    return {settings.alpacaGuestKeyId, settings.alpacaGuestSecret};
}

void AlpacaCredentials::resetForTests() {
    State& s = state();
    s.queue.clear();
    s.running = false;
    s.migration = State::Migration::notRun;
    s.afterMigration.clear();
    ++s.generation;
}

void alpacaKeys(AlpacaCredentials::PairDone done) {
    AlpacaCredentials::own([done = std::move(done)](const KeyPair& own) {
        // An own pair with a key id but an empty secret is incomplete, so both halves come from
        // the guest pair.
        done(own.complete() ? own : AlpacaCredentials::guestPair());
    });
}

} // namespace kestrow
