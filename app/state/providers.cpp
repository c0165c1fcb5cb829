/*
 * Fills the table of state-object factories and hands the finished objects to QML. Registering
 * stores only the factories, and an object is made when it is first read, so registerStateObjects
 * has to run before the root QML is loaded, as start-up does.
 */
#include "state/providers.h"

#include "ai/create_session.h"
#include "run/counter.h"
#include "run/mobile_auto_run.h"
#include "run/offset_providor.h"
#include "state/mobile_nav.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "studio/studio_sheets.h"
#include "studio/studio_state.h"

#include <QJSEngine>

namespace kestrow {

bool Providers::anyCreated() const {
    // Registered types have an entry from the start, with a null object until read fills it, so
    // the table's size would not answer this.
    for (const auto& [type, entry] : entries_) {
        if (entry.object) return true;
    }
    return false;
}

// A state object joins by being added here and by giving its QML_SINGLETON a create() that
// returns stateObjectForQml(js, [] { return &NavigationService::instance().providers().read<T>();
// }).
void registerStateObjects(Providers& providers) {
    // Made without a parent because the unique_ptr in the table is the owner; a QObject parent
    // would delete the object as well.
    providers.add<MobileNav>([] { return std::make_unique<MobileNav>(nullptr); });
    providers.add<TreeProvider>([] { return std::make_unique<TreeProvider>(nullptr); });
    providers.add<Undo>([] { return std::make_unique<Undo>(nullptr); });
    providers.add<OffsetProvidor>([] { return std::make_unique<OffsetProvidor>(nullptr); });
    providers.add<Counter>([] { return std::make_unique<Counter>(nullptr); });
    providers.add<MobileAutoRun>([] { return std::make_unique<MobileAutoRun>(nullptr); });
    providers.add<StudioState>([] { return std::make_unique<StudioState>(nullptr); });
    providers.add<CreateSession>([] { return std::make_unique<CreateSession>(nullptr); });
    providers.add<StudioSheets>([] { return std::make_unique<StudioSheets>(nullptr); });
}

QObject* stateObjectForQml(QJSEngine* engine, const std::function<QObject*()>& read) {
    try {
        QObject* object = read();
        // The QML engine would otherwise take over the object returned by a singleton factory and
        // delete it, while the table still holds it.
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    } catch (const Error& error) {
        engine->throwError(QString::fromStdString(error.message()));
        return nullptr;
    }
}

} // namespace kestrow
