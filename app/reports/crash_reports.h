#pragma once

// Error reports kept on the device for the user to copy and send: every error that reaches the
// toolkit's hooks or that a service hands over, newest first, at most 20, stored in the
// preference "crash_reports". Nothing is sent anywhere.

#include "json.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

struct CrashReport {
    QDateTime time;
    QString kind;
    QString error;
    QString stack;
    QString device;
    std::optional<QString> where;
    std::optional<QString> strategy;

    // The first line of the error.
    QString title() const;
    json::Object toJson() const;
    // "where" and "strategy" that are neither text nor null are a TypeError.
    static CrashReport fromJson(const json::Object& object);
    QString toText() const;
};

// Masks API keys, bearer tokens, key-bearing query parameters and headers, and every run of
// CrashReports::kSecretRun or more characters of a secret handed to CrashReports::addSecret.
QString redactSecrets(const QString& text);

class CrashReports : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Each row: "title", "subtitle" (kind · "MMM d, h:mm a"), "text" (the text form).
    Q_PROPERTY(QVariantList reports READ reportRows NOTIFY reportsChanged)
public:
    static constexpr int kLimit = 20;
    static constexpr int kRepeatSeconds = 10;
    static inline const QString kToolkitKind = QStringLiteral("Toolkit error");
    static inline const QString kUncaughtKind = QStringLiteral("Uncaught error");

    static CrashReports& instance();
    static CrashReports* create(QQmlEngine* qml, QJSEngine* js);

    // Loads the stored reports, then points Qt's message handler (chained to the one before)
    // and the uncaught-error hook at record; `done` runs once that is finished.
    static void install(std::function<void()> done);
    // QML errors of this engine are toolkit errors too.
    static void watchQmlEngine(QQmlEngine& engine);

    static void record(const QString& kind, const QString& error, const QString& stack = {},
                       bool popup = true, const std::optional<QString>& where = std::nullopt);
    static void clear(std::function<void()> done = {});
    static void openCrashReports();
    static void _copyReport(const QString& text,
                            const QString& message = QStringLiteral("Report copied"));

    static const QList<CrashReport>& reports() { return instance().reports_; }
    static QString _trim(const QString& stack);
    static QString _device();

    // No run of this many characters of a secret shows in a report; a shorter secret is not
    // taken (it would mask ordinary words).
    static constexpr qsizetype kSecretRun = 8;
    // A secret (an API key) that must never appear in a report, nor any run of it. `holder` names where it is kept (a secure-store entry): a value of the same
    // holder that the new one extends or shortens was a step of typing it and is dropped, so
    // that what is stored is masked, not its prefixes. Every other value stays masked.
    static void addSecret(const QString& secret, const QString& holder = {});
    // What the report says about the open strategy; set by the state that holds it. It may
    // throw: the report then says the strategy could not be read.
    static void setStrategySource(std::function<QString()> source);
    // The clock of the repeat rule and of the report times.
    static void setClock(std::function<QDateTime()> clock);
    // Forgets the reports in memory, the repeat state and the popup mark.
    static void resetForTests();

    QVariantList reportRows() const;
    Q_INVOKABLE void copyReport(const QString& text);
    Q_INVOKABLE void copyAll();
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void showReports();

signals:
    void reportsChanged();

private:
    friend QString redactSecrets(const QString& text);
    // Private, so that QML takes the one instance from create() instead of making its own.
    explicit CrashReports(QObject* parent = nullptr) : QObject(parent) {}
    static std::optional<QString> _strategy();
    static void _save();
    static void _showPopup(const CrashReport& report);
    QDateTime now() const;

    QList<CrashReport> reports_;
    std::optional<QString> lastError_;
    QDateTime lastTime_;
    bool popupOpen_ = false;
    std::function<QString()> strategySource_;
    std::function<QDateTime()> clock_;
    struct Secret {
        QString holder;
        QString value;
    };
    std::vector<Secret> secrets_;
};

} // namespace kestrow
