#pragma once

#include "platform/channel_registry.h"

#include <QString>

#include <functional>

namespace kestrow {

// The signed-in user of the default cloud app, over the identity and token services' REST
// interfaces: anonymous sign-up, and id tokens refreshed with the user's refresh token. The user
// (its id and refresh token) is kept in the secure store, so a later run finds the same user;
// tokens live only in memory and there, and never appear in a console line or an error text.
//
// Methods: "currentUser" → {uid} or null, once the kept user has been read back;
// "waitForUser" → {uid} at the next sign-in, at once when a user is signed in;
// "signInAnonymously" → {uid}; a signed-in user stays the one.
class CloudAuthPlugin {
public:
    static inline const QString kUserKey = QStringLiteral("cloud_auth_user");

    // A fresh client: nobody signed in, the kept user not read yet.
    static void registerWith(PluginRegistrar& registrar);

    // The signed-in user's id token for the document database, renewed when it has run out or
    // when `renew` asks (the database turned the last one away). A failure gives an empty token
    // and the reply to hand on.
    using TokenDone = std::function<void(const QString& idToken, const ChannelReply& failure)>;
    static void idToken(bool renew, TokenDone done);
};

} // namespace kestrow
