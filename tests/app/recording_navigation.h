/*
 * Stands in for the app's navigation during a test. Its constructor installs it as the
 * NavigationService instance and its destructor clears that again, so calls made in between end up
 * in its public fields, where the test reads them.
 */
#pragma once

// A NavigationService that records what it is asked to show instead of showing it.

#include "reports/crash_reports.h"
#include "navigation/navigation_service.h"

#include <QStringList>

namespace kestrow::testing {

class RecordingNavigation : public NavigationService {
public:
    RecordingNavigation() { NavigationService::setInstance(this); }
    // Clears the instance and does not bring back an earlier one, so the lifetimes of two
    // recorders must not overlap.
    ~RecordingNavigation() override { NavigationService::setInstance(nullptr); }

    std::optional<QSize> size; // the root screen's size; none: no root screen yet

    bool hasContext() const override { return size.has_value(); }
    std::optional<QSize> windowSize() const override { return size; }
    void showSnackBar(const QString& text, int seconds) override {
        snackBars.append(QStringLiteral("%1 (%2 s)").arg(text).arg(seconds));
    }
    void queueSnackBar(const QString& text, int seconds) override {
        snackBars.append(QStringLiteral("%1 (%2 s, queued)").arg(text).arg(seconds));
    }
    void showAlertDialog(const QString& text) override { alerts.append(text); }
    void showCrashPopup(const CrashReport& report, std::function<void()> closed) override {
        popups.append(report.title());
        // Kept, not called: the test decides when the popup closes. A second popup replaces the
        // first one's callback.
        closePopup = std::move(closed);
    }
    void openCrashReports() override { ++reportsPagesOpened; }
    void copyToClipboard(const QString& text) override { clipboard = text; }

    QStringList snackBars;
    QStringList alerts;
    QStringList popups;
    std::function<void()> closePopup;
    int reportsPagesOpened = 0;
    QString clipboard;
};

} // namespace kestrow::testing
