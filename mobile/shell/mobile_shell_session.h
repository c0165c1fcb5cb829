#pragma once

// What the three-tab shell does when it is set up and when it goes: it wires the automatic
// re-run to the open strategy and the run settings, and loads the stored flow-inspection switch
// into the day cursor.

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class Providers;

// Reads MobileAutoRun, TreeProvider and Counter (creating them, in that order), attaches the
// auto-run to the other two, and sets the flow-inspection switch from the preferences once they
// arrive, unless `shell` is gone by then.
void setUpShell(Providers& providers, QObject* shell);
void tearDownShell(Providers& providers);

// Lives as long as the shell: set-up before the shell's first build, tear-down when it goes.
class MobileShellSession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
public:
    explicit MobileShellSession(QObject* parent = nullptr) : QObject(parent) {}
    ~MobileShellSession() override;

    void classBegin() override;
    void componentComplete() override {}
};

} // namespace kestrow
