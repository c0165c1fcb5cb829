/*
 * Registers the application's state objects and hands them to QML, turning a failed lookup into a
 * script error.
 */
#include "providers.h"

#include "mobile_nav.h"

#include <QJSEngine>

namespace kestrow {

bool Providers::anyCreated() const {
    for (const auto& [type, entry] : entries_) {
        if (entry.object) return true;
    }
    return false;
}

void registerStateObjects(Providers& providers) {
    providers.add<MobileNav>([] { return std::make_unique<MobileNav>(nullptr); });
}

QObject* stateObjectForQml(QJSEngine* engine, const std::function<QObject*()>& read) {
    try {
        QObject* object = read();
        // Without this the QML engine may take a parentless object as its own and delete it while
        // C++ still uses it.
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    } catch (const Error& error) {
        engine->throwError(QString::fromStdString(error.message()));
        return nullptr;
    }
}

} // namespace kestrow
