#pragma once

// The shared state objects: each is registered once at start-up and created at its first read,
// then kept for the rest of the run. Screens reach them as QML singletons, other code through
// appState<T>() (the app-wide providers); both see the same object.

#include "errors.h"

#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace kestrow {

class Providers {
public:
    template <class T> using Factory = std::function<std::unique_ptr<T>()>;

    Providers() = default;
    Providers(const Providers&) = delete;
    Providers& operator=(const Providers&) = delete;
    // A replacement that goes puts the application's own providers back.
    ~Providers();

    // The app-wide state objects: the application's own, or the replacement set last.
    static Providers& app();
    // nullptr puts the application's own back. Tests set a fresh set of their own.
    static void setApp(Providers* replacement);

    template <class T> void add(Factory<T> make) {
        entries_[typeid(T)].make = [make = std::move(make)]() -> std::unique_ptr<QObject> {
            return make();
        };
    }

    // Creates the object at its first read; a type never registered is a StateError.
    template <class T> T& read() {
        const auto found = entries_.find(typeid(T));
        if (found == entries_.end())
            throw StateError(std::string("no state object registered for ") +
                             T::staticMetaObject.className());
        Entry& entry = found->second;
        if (!entry.object) entry.object = entry.make();
        return static_cast<T&>(*entry.object);
    }

    // The object when it was read before; nullptr otherwise. Never creates it.
    template <class T> T* existing() const {
        const auto found = entries_.find(typeid(T));
        return found == entries_.end() ? nullptr : static_cast<T*>(found->second.object.get());
    }

    bool anyCreated() const;

private:
    struct Entry {
        std::function<std::unique_ptr<QObject>()> make;
        std::unique_ptr<QObject> object;
    };
    std::unordered_map<std::type_index, Entry> entries_;
};

// A kind of state object that every registerStateObjects adds. Each state object's own file
// holds one, made when its library loads, so the providers know no screen:
//   const StateObjectRegistration registered = StateObjectRegistration::of<T>();
class StateObjectRegistration {
public:
    explicit StateObjectRegistration(std::function<void(Providers&)> registerObjects);

    template <class T> static StateObjectRegistration of() {
        return StateObjectRegistration([](Providers& providers) {
            providers.add<T>([] { return std::make_unique<T>(nullptr); });
        });
    }
};

// Registers every state object of the libraries loaded (nothing is created here).
void registerStateObjects(Providers& providers);

// The state object of type T in the app-wide providers.
template <class T> T& appState() { return Providers::app().read<T>(); }

// The body of a state object's QML singleton factory: the object of the app-wide providers, kept
// by C++. A type not registered yet raises a QML error and gives no object.
QObject* stateObjectForQml(QJSEngine* engine, const std::function<QObject*()>& read);

} // namespace kestrow
