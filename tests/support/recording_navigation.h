#pragma once

// A NavigationService that records what it is asked to show instead of showing it, and lets the
// test answer dialogs and pickers and press a snack bar's action. While it lives it is the
// app-wide service, and a fresh set of state objects is app-wide: each test that makes one
// starts fresh.

#include "navigation/navigation_service.h"
#include "reports/crash_reports.h"
#include "fresh_state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <deque>

namespace kestrow::testing {

class RecordingNavigation : public NavigationService {
public:
    RecordingNavigation() { NavigationService::setInstance(this); }
    ~RecordingNavigation() override { NavigationService::setInstance(nullptr); }

    Providers& providers() { return state_; }

    std::optional<QSize> size; // the root screen's size; none: no root screen yet

    bool hasContext() const override { return size.has_value(); }
    std::optional<QSize> windowSize() const override { return size; }
    void showSnackBar(const QString& text, int seconds) override {
        snackBars.append(QStringLiteral("%1 (%2 s)").arg(text).arg(seconds));
    }
    void queueSnackBar(const QString& text, int seconds) override {
        snackBars.append(QStringLiteral("%1 (%2 s, queued)").arg(text).arg(seconds));
    }
    void showActionSnackBar(const QString& text, const QString& actionLabel,
                            std::function<void()> action) override {
        snackBars.append(QStringLiteral("%1 [%2]").arg(text, actionLabel));
        snackBarAction = std::move(action);
    }
    void showAlertDialog(const QString& text) override { alerts.append(text); }
    void showCrashPopup(const CrashReport& report, std::function<void()> closed) override {
        popups.append(report.title());
        closePopup = std::move(closed);
    }
    void openCrashReports() override { ++reportsPagesOpened; }
    void copyToClipboard(const QString& text) override { clipboard = text; }

    void push(const QString& page, const QVariantMap& properties) override {
        routes.append(QStringLiteral("push ") + page + propertiesText(properties));
    }
    void pop() override { routes.append(QStringLiteral("pop")); }
    void popToFirst() override { routes.append(QStringLiteral("pop to first")); }
    void showDialog(const DialogRequest& request, DialogAnswered answered) override {
        dialogs.append(request.title + QStringLiteral(" | ") + request.text + QStringLiteral(" [") +
                       request.buttons.join(QStringLiteral(", ")) + QLatin1Char(']'));
        openDialogs.push_back(std::move(answered));
    }
    void pick(const QString& page, const QVariantMap& properties, Picked picked) override {
        routes.append(QStringLiteral("pick ") + page + propertiesText(properties));
        openPickers.push_back(std::move(picked));
    }

    // Answers the oldest open dialog; false when none is open.
    bool answerDialog(const QString& button, const QString& text = {}) {
        if (openDialogs.empty()) return false;
        const DialogAnswered answered = std::move(openDialogs.front());
        openDialogs.pop_front();
        answered({button, text});
        return true;
    }
    bool answerPicker(const QVariant& value) {
        if (openPickers.empty()) return false;
        const Picked picked = std::move(openPickers.front());
        openPickers.pop_front();
        picked(value);
        return true;
    }
    bool pressSnackBarAction() {
        if (!snackBarAction) return false;
        std::exchange(snackBarAction, nullptr)();
        return true;
    }

    QStringList snackBars;
    QStringList alerts;
    QStringList popups;
    QStringList routes;  // "push <page> {properties}", "pop", "pop to first", "pick <page> …"
    QStringList dialogs; // "<title> | <text> [<buttons>]"
    std::function<void()> closePopup;
    int reportsPagesOpened = 0;
    QString clipboard;

private:
    static QString propertiesText(const QVariantMap& properties) {
        if (properties.isEmpty()) return {};
        return QLatin1Char(' ') +
               QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(properties))
                                     .toJson(QJsonDocument::Compact));
    }

    std::deque<DialogAnswered> openDialogs;
    std::deque<Picked> openPickers;
    std::function<void()> snackBarAction;

private:
    FreshState state_;
};

} // namespace kestrow::testing
