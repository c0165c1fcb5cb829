// Calls from QML into C++ that throw: the exception stops at the boundary, becomes an error
// report, and QML gets a neutral value and goes on without a warning.

#include "errors.h"
#include "recording_navigation.h"
#include "reports/crash_reports.h"
#include "reports/error_boundary.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace kestrow;

// Each method fails in its own way: a StateError on request, a runtime_error with its own report
// kind, and a plain int.
class Thrower : public QObject {
    Q_OBJECT
public:
    int calls = 0;

    Q_INVOKABLE int count(bool fail) {
        return guardQmlCall(
            [&] {
                // Throwing before the increment keeps calls unchanged on failure, so the next
                // successful call returns 2 and not 3.
                if (fail) throw StateError("the count cannot be read");
                return ++calls;
            },
            -1);
    }
    Q_INVOKABLE QString name() {
        return guardQmlCall([]() -> QString { throw std::runtime_error("no name"); },
                            QStringLiteral("?"), QStringLiteral("Backtest error"));
    }
    Q_INVOKABLE void touch() {
        guardQmlCall([] { throw 42; }); // not even an exception class
    }
};

class TestErrorBoundary : public QObject {
    Q_OBJECT

private slots:
    // The reports are static state, so a test starts from an empty list and can count its own.
    void init() { CrashReports::resetForTests(); }

    void aThrowingInvokableIsRecordedAndQmlGoesOn() {
        testing::RecordingNavigation navigation;
        QQmlEngine engine;
        QList<QQmlError> warnings;
        // With console output off, the signal below is the one way a QML warning shows up; it must
        // be connected before the component is created.
        engine.setOutputWarningsToStandardError(false);
        connect(&engine, &QQmlEngine::warnings, this,
                [&warnings](const QList<QQmlError>& w) { warnings << w; });
        Thrower thrower;
        engine.rootContext()->setContextProperty(QStringLiteral("thrower"), &thrower);

        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            QtObject {
                property var results: {
                    const first = thrower.count(false)
                    const failed = thrower.count(true)
                    const name = thrower.name()
                    thrower.touch()
                    const after = thrower.count(false)
                    return [first, failed, name, after]
                }
            })",
                          QUrl(QStringLiteral("qrc:/boundary.qml")));
        // Creating the object evaluates the results binding, so the five calls run here, in order.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));

        // count(false) gives 1, count(true) falls back to -1, name() to "?", and the last count
        // gives 2.
        QCOMPARE(object->property("results").toList(),
                 QVariantList({1, -1, QStringLiteral("?"), 2}));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.value(0).toString()));

        const QList<CrashReport>& reports = CrashReports::reports();
        // Five calls, three of which throw, leave three reports with the newest first: touch() at
        // 0, name() at 1, the failed count at 2.
        QCOMPARE(reports.size(), 3);
        QCOMPARE(reports[2].kind, CrashReports::kUncaughtKind);
        QCOMPARE(reports[2].error, QStringLiteral("the count cannot be read"));
        QCOMPARE(reports[1].kind, QStringLiteral("Backtest error"));
        QCOMPARE(reports[1].error, QStringLiteral("no name"));
        // An int carries no message, so the report gets a fixed text.
        QCOMPARE(reports[0].error, QStringLiteral("Unknown error"));
    }
};

QTEST_GUILESS_MAIN(TestErrorBoundary)
#include "tst_error_boundary.moc"
