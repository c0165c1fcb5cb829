#pragma once

// The application's side of the secure key store, over the secure-storage channel. Calls on one
// key run one after another in the order they were made, so a read sees every write made before
// it and two writes never land out of order. Every value read or written is handed to the error
// reports' redactor, so it can never appear in a report. Failures go back to the caller, who
// decides whether a report or a popup follows.

#include <QString>

#include <functional>
#include <optional>

namespace kestrow {

struct SecureStoreResult {
    bool ok = false;
    std::optional<QString> value; // a read's text; none when nothing is stored under the key
    QString errorCode;            // the store's code ("keychain-error", …) when not ok
    QString errorMessage;         // the store's own message when not ok
};

class SecureStore {
public:
    using Done = std::function<void(const SecureStoreResult&)>;

    // Each calls `done` from the event loop, never inside the call.
    static void read(const QString& key, Done done);
    static void write(const QString& key, const QString& value, Done done = {});
    // Deleting a key that holds nothing succeeds.
    static void remove(const QString& key, Done done = {});
};

} // namespace kestrow
