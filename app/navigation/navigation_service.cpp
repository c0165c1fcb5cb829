#include "navigation/navigation_service.h"

#include "reports/crash_reports.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>
#include <QVariant>

#include <cmath>

namespace kestrow {

namespace {

NavigationService*& replacement() {
    static NavigationService* service = nullptr;
    return service;
}

} // namespace

NavigationService::NavigationService(QObject* parent) : QObject(parent) {}

NavigationService::~NavigationService() {
    if (replacement() == this) replacement() = nullptr;
}

NavigationService& NavigationService::instance() {
    if (replacement()) return *replacement();
    static NavigationService own;
    return own;
}

void NavigationService::setInstance(NavigationService* service) {
    replacement() = service;
}

NavigationService* NavigationService::create(QQmlEngine*, QJSEngine*) {
    NavigationService* service = &instance();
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
    if (width <= 0 || height <= 0) return std::nullopt;
    return QSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

void NavigationService::showSnackBar(const QString& text, int seconds) {
    // Only the one shown gives way; those waiting still come after this one.
    putUp({text, seconds});
}

void NavigationService::queueSnackBar(const QString& text, int seconds) {
    if (shown_) {
        waiting_.push_back({text, seconds});
        return;
    }
    putUp({text, seconds});
}

void NavigationService::dismissSnackBar() {
    if (waiting_.empty()) {
        shown_.reset();
        emit snackBarChanged();
        return;
    }
    SnackBar next = std::move(waiting_.front());
    waiting_.pop_front();
    putUp(std::move(next));
}

void NavigationService::putUp(SnackBar bar) {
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
    if (auto closed = std::exchange(popupClosed_, nullptr)) closed();
}

void NavigationService::openCrashReports() {
    emit crashReportsPageRequested();
}

void NavigationService::copyToClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void showSnackBar(const QString& text, int seconds) {
    NavigationService::instance().showSnackBar(text, seconds);
}

void showAlertDialog(const QString& text) {
    NavigationService::instance().showAlertDialog(text);
}

} // namespace kestrow
