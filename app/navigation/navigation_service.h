#pragma once

// The app-wide way for code without a screen of its own to reach the state objects and to show
// snack bars, dialogs and the error popup. The root screen attaches itself at its first frame;
// until then (and in a disabled build) nothing can be shown. Tests install a recording
// replacement with setInstance.

#include "state/providers.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <optional>

namespace kestrow {

struct CrashReport;

class NavigationService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool snackBarShown READ snackBarShown NOTIFY snackBarChanged)
    Q_PROPERTY(QString snackBarText READ snackBarText NOTIFY snackBarChanged)
    Q_PROPERTY(int snackBarSeconds READ snackBarSeconds NOTIFY snackBarChanged)
    // Raised for every snack bar put up, so that a replacement with the same text restarts.
    Q_PROPERTY(int snackBarSerial READ snackBarSerial NOTIFY snackBarChanged)
public:
    ~NavigationService() override;

    static NavigationService& instance();
    // nullptr puts the application's own service back.
    static void setInstance(NavigationService* replacement);
    static NavigationService* create(QQmlEngine* qml, QJSEngine* js);

    Providers& providers() { return providers_; }

    // The root screen, an item with a width and a height.
    Q_INVOKABLE void attachRoot(QObject* root);
    // The root navigator is mounted.
    virtual bool hasContext() const;
    // The root screen's size in logical pixels, when it is known.
    virtual std::optional<QSize> windowSize() const;

    // Hides the snack bar shown now, then shows this one; those waiting follow it.
    virtual void showSnackBar(const QString& text, int seconds = 3);
    // Shows this one after those shown or waiting.
    virtual void queueSnackBar(const QString& text, int seconds);
    // The shown snack bar timed out or was closed.
    Q_INVOKABLE void dismissSnackBar();

    // A dialog titled "Error" with the text and one "OK" button.
    virtual void showAlertDialog(const QString& text);
    // The error popup for a report; `closed` runs once it is gone.
    virtual void showCrashPopup(const CrashReport& report, std::function<void()> closed);
    Q_INVOKABLE void crashPopupClosed();
    // Pushes the error reports page on the root navigator.
    virtual void openCrashReports();
    virtual void copyToClipboard(const QString& text);

    bool snackBarShown() const { return shown_.has_value(); }
    QString snackBarText() const { return shown_ ? shown_->text : QString(); }
    int snackBarSeconds() const { return shown_ ? shown_->seconds : 0; }
    int snackBarSerial() const { return serial_; }

signals:
    void snackBarChanged();
    void alertDialogRequested(const QString& text);
    void crashPopupRequested(const QString& title, const QString& reportText);
    void crashReportsPageRequested();

protected:
    // Not public, so that QML takes the app-wide instance from create() instead of making one.
    explicit NavigationService(QObject* parent = nullptr);

private:
    struct SnackBar {
        QString text;
        int seconds;
    };
    void putUp(SnackBar bar);

    Providers providers_;
    QPointer<QObject> root_;
    std::optional<SnackBar> shown_;
    std::deque<SnackBar> waiting_;
    int serial_ = 0;
    std::function<void()> popupClosed_;
};

// The two message routines of code without a screen: through the app-wide service.
void showSnackBar(const QString& text, int seconds = 3);
void showAlertDialog(const QString& text);

} // namespace kestrow
