#pragma once

// The application's side of the preferences store: the values are read once through the
// preferences channel, then read from memory; every change is written through at once.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrow {

class Preferences {
public:
    using Ready = std::function<void(Preferences*)>;
    using Done = std::function<void(bool ok)>;

    // Calls `ready` from the event loop with the store, or with nullptr when it cannot be read.
    static void getInstance(Ready ready);
    // The next getInstance reads the store again (after the store behind the channel changed).
    static void forgetInstance();

    std::optional<QJsonValue> get(const QString& key) const;
    std::optional<QString> getString(const QString& key) const; // none unless a text is stored
    std::optional<bool> getBool(const QString& key) const;      // none unless a boolean is stored

    void set(const QString& key, const QJsonValue& value, Done done = {});
    void setString(const QString& key, const QString& value, Done done = {});
    void remove(const QString& key, Done done = {});

private:
    explicit Preferences(QJsonObject values) : values_(std::move(values)) {}
    QJsonObject values_;
};

} // namespace kestrow
