/*
 * Holds the app-wide set of state objects and the list of functions that fill it.
 * StateObjectRegistration objects append to the list, registerStateObjects() later runs it against
 * a set, and each state object is made at its first read.
 */
#include "state/providers.h"

#include <QJSEngine>

#include <vector>

namespace kestrow {

namespace {

Providers*& replacement() {
    static Providers* set = nullptr;
    return set;
}

} // namespace

Providers::~Providers() {
    // Only the installed set clears the pointer; another set going away leaves the replacement in
    // place.
    if (replacement() == this) replacement() = nullptr;
}

Providers& Providers::app() {
    if (replacement()) return *replacement();
    static Providers own;
    return own;
}

void Providers::setApp(Providers* set) { replacement() = set; }

bool Providers::anyCreated() const {
    for (const auto& [type, entry] : entries_) {
        if (entry.object) return true;
    }
    return false;
}

namespace {

std::vector<std::function<void(Providers&)>>& registrations() {
    // Made at first use, because static objects in different source files are initialised in no
    // fixed order and a registration may run first.
    static std::vector<std::function<void(Providers&)>> all;
    return all;
}

} // namespace

StateObjectRegistration::StateObjectRegistration(std::function<void(Providers&)> registerObjects) {
    registrations().push_back(std::move(registerObjects));
}

// A state object joins with a StateObjectRegistration in its own file and a QML_SINGLETON
// create() that returns stateObjectForQml(js, [] { return &appState<T>(); }).
void registerStateObjects(Providers& providers) {
    for (const auto& registerObjects : registrations()) registerObjects(providers);
}

QObject* stateObjectForQml(QJSEngine* engine, const std::function<QObject*()>& read) {
    try {
        QObject* object = read();
        // The object has no parent, so the QML engine could otherwise delete it while the
        // providers still own it.
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    } catch (const Error& error) {
        engine->throwError(QString::fromStdString(error.message()));
        return nullptr;
    }
}

} // namespace kestrow
