#pragma once

// The market-data key pair: the user's own pair in the secure key store, a pair that older
// versions kept in the preferences moved there once, and the choice between the own pair and the
// build's shared guest pair for a run.

#include <QString>

#include <functional>

namespace kestrow {

struct KeyPair {
    QString keyId;
    QString secret;

    bool complete() const { return !keyId.isEmpty() && !secret.isEmpty(); }
    friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

inline const QString kAlpacaKeyEntry = QStringLiteral("alpaca_api_key");
inline const QString kAlpacaSecretEntry = QStringLiteral("alpaca_api_secret");

class AlpacaCredentials {
public:
    using PairDone = std::function<void(const KeyPair&)>;

    // The own pair (an entry that is missing or cannot be read gives the empty text), read after
    // every write queued before this call. The first call of the run migrates the legacy pair.
    static void own(PairDone done);
    // Queues a write of both entries behind every earlier one: each value trimmed, an empty one
    // deletes its entry. `done` gets whether the whole write succeeded.
    static void saveOwn(const QString& keyId, const QString& secret,
                        std::function<void(bool ok)> done = {});
    // The key id is the build's shared guest key id, or empty.
    static bool isShared(const QString& keyId);
    // The build's guest pair; empty texts when the build has none.
    static KeyPair guestPair();

    // Forgets the migration mark and any queued work (between tests).
    static void resetForTests();
};

// The pair a run uses: the own pair when both halves are set, else the guest pair (never the two
// mixed).
void alpacaKeys(AlpacaCredentials::PairDone done);

} // namespace kestrow
