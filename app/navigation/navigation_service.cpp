/*
 * Passes requests from C++ to the root screen as signals and routes its replies back. A dialog or
 * picker stores its callback under a new number, signals that number, and the matching answer call
 * takes the callback out and runs it. Snack bars are one shown bar and a queue: putUp shows a bar,
 * and dismissSnackBar, also called by the timer, brings up the next or clears the screen.
 * Callbacks that the screen sets off run inside guardQmlCall.
 */
#include "navigation/navigation_service.h"

#include "reports/crash_reports.h"
#include "reports/error_boundary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>
#include <QVariant>

#include <cmath>

namespace kestrow {

namespace {

// The pointer does not own the service; null means that the application's own one is used.
NavigationService*& replacement() {
    static NavigationService* service = nullptr;
    return service;
}

} // namespace

NavigationService::NavigationService(QObject* parent) : QObject(parent) {
    // The application's scheduler must outlive the app-wide service, whose snack-bar timer
    // cancels itself on destruction: being made first, it is destroyed last.
    (void)Scheduler::instance();
}

NavigationService::~NavigationService() {
    // A replacement that is destroyed uninstalls itself, so instance() does not return a dangling
    // reference. The comparison keeps the end of another service from removing it.
    if (replacement() == this) replacement() = nullptr;
}

NavigationService& NavigationService::instance() {
    // Checked before the static below, so the application's own service is not made while a
    // replacement is installed.
    if (replacement()) return *replacement();
    static NavigationService own;
    return own;
}

void NavigationService::setInstance(NavigationService* service) {
    replacement() = service;
}

NavigationService* NavigationService::create(QQmlEngine*, QJSEngine*) {
    NavigationService* service = &instance();
    // The service is a static or belongs to whoever installed it, so the QML engine must not
    // delete it.
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

void NavigationService::attachRoot(QObject* root) {
    root_ = root;
}

bool NavigationService::hasContext() const {
    return !root_.isNull();
}

std::optional<QSize> NavigationService::windowSize() const {
    if (!root_) return std::nullopt;
    const double width = root_->property("width").toDouble();
    const double height = root_->property("height").toDouble();
    // A root without a size yet counts as unknown rather than as an empty window.
    if (width <= 0 || height <= 0) return std::nullopt;
    return QSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

void NavigationService::showSnackBar(const QString& text, int seconds) {
    // Only the one shown gives way; those waiting still come after this one.
    putUp({text, seconds, {}, {}});
}

void NavigationService::queueSnackBar(const QString& text, int seconds) {
    if (shown_) {
        waiting_.push_back({text, seconds, {}, {}});
        return;
    }
    putUp({text, seconds, {}, {}});
}

void NavigationService::showActionSnackBar(const QString& text, const QString& actionLabel,
                                           std::function<void()> action) {
    // Cleared first, or a waiting bar would follow once this one is dismissed. The 0 seconds below
    // make putUp stop the timer, so the bar stays.
    waiting_.clear();
    putUp({text, 0, actionLabel, std::move(action)});
}

void NavigationService::triggerSnackBarAction() {
    guardQmlCall([this] {
        if (!shown_ || !shown_->action) return;
        // Dismissed first: the action may put up a snack bar of its own.
        const std::function<void()> action = std::move(shown_->action);
        // Dismissing resets or replaces shown_, so the action has to be in a local by now.
        dismissSnackBar();
        action();
    });
}

void NavigationService::dismissSnackBar() {
    if (waiting_.empty()) {
        snackBarTimeout_.stop();
        shown_.reset();
        emit snackBarChanged();
        return;
    }
    // The next bar replaces the shown one directly, so snackBarShown does not drop to false
    // between them.
    SnackBar next = std::move(waiting_.front());
    waiting_.pop_front();
    putUp(std::move(next));
}

void NavigationService::putUp(SnackBar bar) {
    // A bar without a time must stop the timer, or the timeout of the bar before it could dismiss
    // this one.
    if (bar.seconds > 0)
        snackBarTimeout_.start(bar.seconds * 1000);
    else
        snackBarTimeout_.stop();
    shown_ = std::move(bar);
    ++serial_;
    emit snackBarChanged();
}

void NavigationService::showAlertDialog(const QString& text) {
    emit alertDialogRequested(text);
}

void NavigationService::showCrashPopup(const CrashReport& report, std::function<void()> closed) {
    popupClosed_ = std::move(closed);
    emit crashPopupRequested(report.title(), report.toText());
}

void NavigationService::crashPopupClosed() {
    guardQmlCall([this] {
        // The slot is emptied before the call, so a second close does nothing and the callback may
        // open another popup.
        if (auto closed = std::exchange(popupClosed_, nullptr)) closed();
    });
}

void NavigationService::openCrashReports() {
    emit crashReportsPageRequested();
}

void NavigationService::copyToClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void NavigationService::push(const QString& page, const QVariantMap& properties) {
    emit pushRequested(page, properties);
}

void NavigationService::pop() {
    emit popRequested();
}

void NavigationService::popToFirst() {
    emit popToFirstRequested();
}

void NavigationService::showDialog(const DialogRequest& request, DialogAnswered answered) {
    if (!hasContext()) {
        // Nothing can show it: the caller goes on as if the user closed it.
        answered({});
        return;
    }
    const int id = ++lastRequest_;
    // Stored before the signal, because a directly connected screen may answer while the signal is
    // still being emitted.
    dialogs_.emplace(id, std::move(answered));
    emit dialogRequested(id, request.title, request.text, request.buttons,
                         request.input.has_value(), request.input.value_or(QString()),
                         request.destructive);
}

void NavigationService::pick(const QString& page, const QVariantMap& properties, Picked picked) {
    if (!hasContext()) {
        picked({});
        return;
    }
    // Dialogs and pickers share the counter, so no number is in use in both maps.
    const int id = ++lastRequest_;
    pickers_.emplace(id, std::move(picked));
    emit pickerRequested(id, page, properties);
}

void NavigationService::answerDialog(int request, const QString& button, const QString& text) {
    const auto found = dialogs_.find(request);
    if (found == dialogs_.end()) return;
    // Taken out before it runs: a second answer to this number finds nothing, and the callback can
    // ask for another dialog while the map is in a settled state.
    const DialogAnswered answered = std::move(found->second);
    dialogs_.erase(found);
    guardQmlCall([&] { answered({button, text}); });
}

void NavigationService::answerPicker(int request, const QVariant& value) {
    const auto found = pickers_.find(request);
    if (found == pickers_.end()) return;
    const Picked picked = std::move(found->second);
    pickers_.erase(found);
    guardQmlCall([&] { picked(value); });
}

void showSnackBar(const QString& text, int seconds) {
    NavigationService::instance().showSnackBar(text, seconds);
}

void showAlertDialog(const QString& text) {
    NavigationService::instance().showAlertDialog(text);
}

} // namespace kestrow
