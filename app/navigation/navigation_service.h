#pragma once

// The app-wide way for C++ to reach the state objects and the screens: pages pushed and popped
// on the root navigator, dialogs and pickers that hand back what the user chose, snack bars
// (some with an action) and the error popup. The root screen attaches itself at its first frame
// and carries out each request it is signalled; until then (and in a disabled build) nothing can
// be shown, and a dialog or picker asked for is answered as closed. Tests install a recording
// replacement with setInstance.

#include "platform/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

struct CrashReport;

// A modal dialog with buttons in the order given (the last is the main one), and a text field
// when `input` is set (its starting text; `text` is then the field's label). A destructive
// dialog draws its main button in the error colour.
struct DialogRequest {
    QString title;
    QString text;
    QStringList buttons;
    std::optional<QString> input;
    bool destructive = false;
};

struct DialogAnswer {
    QString button; // the label pressed; empty when the dialog was closed without a button
    QString text;   // the text field's content, when there is one
};

using DialogAnswered = std::function<void(const DialogAnswer&)>;
// The value a picker page returns; invalid when it was closed without a choice.
using Picked = std::function<void(const QVariant& value)>;

class NavigationService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool snackBarShown READ snackBarShown NOTIFY snackBarChanged)
    Q_PROPERTY(QString snackBarText READ snackBarText NOTIFY snackBarChanged)
    Q_PROPERTY(int snackBarSeconds READ snackBarSeconds NOTIFY snackBarChanged)
    // Raised for every snack bar put up, so that a replacement with the same text restarts.
    Q_PROPERTY(int snackBarSerial READ snackBarSerial NOTIFY snackBarChanged)
    // The action button's label; empty for a plain message. A bar with an action has 0 seconds:
    // it stays until dismissed or replaced.
    Q_PROPERTY(QString snackBarAction READ snackBarAction NOTIFY snackBarChanged)
public:
    ~NavigationService() override;

    static NavigationService& instance();
    // nullptr puts the application's own service back.
    static void setInstance(NavigationService* replacement);
    static NavigationService* create(QQmlEngine* qml, QJSEngine* js);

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
    // Removes every snack bar shown or waiting, then shows this one until it is dismissed or
    // replaced; pressing `actionLabel` runs `action` and dismisses it.
    virtual void showActionSnackBar(const QString& text, const QString& actionLabel,
                                    std::function<void()> action);
    // The shown snack bar timed out or was closed.
    Q_INVOKABLE void dismissSnackBar();
    Q_INVOKABLE void triggerSnackBarAction();

    // A page of the QML module ("studio/MobileTickerSearch.qml") with its properties set.
    virtual void push(const QString& page, const QVariantMap& properties = {});
    Q_INVOKABLE virtual void pop();
    // Pops every page, sheet and dialog above the first route (the shell).
    virtual void popToFirst();
    virtual void showDialog(const DialogRequest& request, DialogAnswered answered);
    // Pushes a page that returns a value through answerPicker.
    virtual void pick(const QString& page, const QVariantMap& properties, Picked picked);

    // What the root screen calls back with; an unknown or answered request is ignored.
    Q_INVOKABLE void answerDialog(int request, const QString& button, const QString& text = {});
    Q_INVOKABLE void answerPicker(int request, const QVariant& value);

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
    QString snackBarAction() const { return shown_ ? shown_->actionLabel : QString(); }
    int snackBarSeconds() const { return shown_ ? shown_->seconds : 0; }
    int snackBarSerial() const { return serial_; }

signals:
    void snackBarChanged();
    void alertDialogRequested(const QString& text);
    void crashPopupRequested(const QString& title, const QString& reportText);
    void crashReportsPageRequested();
    void pushRequested(const QString& page, const QVariantMap& properties);
    void popRequested();
    void popToFirstRequested();
    void dialogRequested(int request, const QString& title, const QString& text,
                         const QStringList& buttons, bool hasInput, const QString& input,
                         bool destructive);
    void pickerRequested(int request, const QString& page, const QVariantMap& properties);

protected:
    // Not public, so that QML takes the app-wide instance from create() instead of making one.
    explicit NavigationService(QObject* parent = nullptr);

private:
    struct SnackBar {
        QString text;
        int seconds;
        QString actionLabel;
        std::function<void()> action;
    };
    void putUp(SnackBar bar);

    QPointer<QObject> root_;
    std::optional<SnackBar> shown_;
    Timer snackBarTimeout_{[this] { dismissSnackBar(); }};
    std::deque<SnackBar> waiting_;
    int serial_ = 0;
    std::function<void()> popupClosed_;
    int lastRequest_ = 0;
    std::map<int, DialogAnswered> dialogs_;
    std::map<int, Picked> pickers_;
};

// The two message routines of code without a screen: through the app-wide service.
void showSnackBar(const QString& text, int seconds = 3);
void showAlertDialog(const QString& text);

} // namespace kestrow
