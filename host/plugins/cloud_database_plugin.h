#pragma once

#include "platform/channel_registry.h"

namespace kestrow {

// Documents of the default cloud app's database, over its REST interface, as the signed-in
// user. A request the database turns away as unauthenticated is sent once more with a renewed
// id token.
//
// A path is a list of segments (["users", uid, "strategies", id]); a segment that is empty, "."
// or "..", or that holds "/", is refused before anything is sent. Document data crosses as plain
// JSON values.
//
// Methods: "get" {path} → {exists, data}; "list" {path} (a collection) → [{id, data}], every page;
// "commit" {writes: [{path, fields: [[name, value], …]}]} → null, all writes or none, each
// replacing its document whole, where the value {".sv": "timestamp"} stands for the service's
// time of the write; "delete" {path} → null.
class CloudDatabasePlugin {
public:
    static void registerWith(PluginRegistrar& registrar);
};

} // namespace kestrow
