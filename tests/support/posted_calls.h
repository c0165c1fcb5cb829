#pragma once

// Checks that something did not happen wait on this instead of on a sleep, which a slow machine
// can outrun.

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

namespace kestrow::testing {

// Lets every call posted to the event loop so far run, in the order posted: whatever a step of
// the fake clock or a report's popup posted has run when it returns.
inline void runPostedCalls() {
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([&reached] { return reached; }, 10000))
        qFatal("the event loop did not reach a call posted 10 s ago");
}

} // namespace kestrow::testing
