#pragma once

// The screens' QML fetches nothing from the network: an address that a text shown as rich text
// or an image could name is refused before any connection is made. The services have clients
// of their own and do not go through the QML engine.

class QQmlEngine;

namespace kestrow {

// From now on the engine loads only the application's own resources and local files.
void keepQmlOffline(QQmlEngine& engine);

} // namespace kestrow
