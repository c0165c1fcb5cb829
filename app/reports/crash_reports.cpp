/*
 * Collects errors from Qt's message handler, the QML engine's warnings and the uncaught-error
 * handler into one list, newest first, which is kept in the preferences and shown to the user. All
 * sources meet in record, which masks secrets, drops repeats, adds the device and strategy, then
 * saves and queues a popup. install loads the stored list and hooks up the message and
 * uncaught-error handlers once the preferences answer; watchQmlEngine is called separately for an
 * engine. The state lives in one instance that the static methods share, and values given to
 * addSecret are masked only in texts redacted afterwards.
 */
#include "reports/crash_reports.h"

#include "navigation/navigation_service.h"
#include "platform/preferences.h"
#include "reports/error_boundary.h"
#include "reports/uncaught_errors.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QLocale>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQmlError>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

namespace kestrow {

namespace {

const QString kPreferenceKey = QStringLiteral("crash_reports");
const QString kAppVersion = QStringLiteral("1.0.0");
const QString kAppBuild = QStringLiteral("23");
// Errors raised while the Qt Quick test harness drives the screens are the harness's own.
const QString kAutomationPath = QStringLiteral("/QtTest/");
// Local time without an offset. fromJson reads it back as ISO text, where a missing offset also
// means local time, so the two must stay in step.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");

#ifdef NDEBUG
const QString kBuildMode = QStringLiteral("release");
#else
const QString kBuildMode = QStringLiteral("debug");
#endif

QString isoText(const QDateTime& time) {
    return time.toLocalTime().toString(kTimeFormat);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}
std::string ss(const QString& text) {
    return text.toStdString();
}

// "kind", "error", "stack" and "device": the value's text; missing or null gives the fallback.
QString textOr(const json::Object& object, const char* key, const QString& fallback) {
    const json::Value value = object.get(key);
    return value.isNull() ? fallback : qs(json::textOf(value));
}

// Stricter than textOr: a value of another type throws, and install then discards the whole stored
// list. Missing and null both give nothing.
std::optional<QString> optionalText(const json::Object& object, const char* key) {
    const json::Value value = object.get(key);
    if (value.isNull()) return std::nullopt;
    if (!value.isString())
        throw TypeError(std::string("\"") + key + "\" of an error report is not a text");
    return qs(value.asString());
}

QtMessageHandler& previousHandler() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

// The match is case-sensitive and looks anywhere in the text; both the message handler and the QML
// warnings are filtered by it.
bool isNoise(const QString& text) {
    return text.contains(QLatin1String("overflowed"));
}

// Runs the function at once on the application's thread and queues it from any other, so the
// report list is not changed from a worker thread. Without an application object the call is
// dropped.
void onMainThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread())
        fn();
    else
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt hands back its default handler when none was installed, so there always is one.
    if (QtMessageHandler previous = previousHandler()) previous(type, context, message);
    // Debug and info lines are console output, not errors; warnings of the QML engine arrive
    // through watchQmlEngine with their place in the source.
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    if (isNoise(message)) return;
    // A report made while recording one must not start another.
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
    // Copied into a string now, because the context's pointers need not outlive this call. Qt
    // leaves the function name out of release builds by default, so the category is the fallback.
    const QString where = context.function   ? QString::fromUtf8(context.function)
                          : context.category ? QString::fromUtf8(context.category)
                                             : QString();
    onMainThread([message, where] {
        CrashReports::record(CrashReports::kToolkitKind, message, {}, true,
                             where.isEmpty() ? std::nullopt : std::optional<QString>(where));
    });
    inside = false;
}

struct Redaction {
    QRegularExpression pattern;
    QString replacement;
};

// Built once and applied in order, each rule working on the result of the one before. The groups
// put back what names the secret, so "?key=abc&x=1" becomes "?key=[redacted]&x=1" and a report
// still shows which field was there.
const std::vector<Redaction>& redactions() {
    static const std::vector<Redaction> table = [] {
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        // A bare list of alternatives: each pattern wraps it in (?:...), without which the "|"
        // would split the whole pattern and a lone word such as "key" would match.
        const QString secretNames = QStringLiteral(
            "api[_-]?key|apikey|api[_-]?secret|apisecret|secret|token|access[_-]?token|"
            "refresh[_-]?token|id[_-]?token|key|password|auth|authorization|sig|signature");
        return std::vector<Redaction>{
            // AI service keys
            {QRegularExpression(QStringLiteral("\\bsk-[A-Za-z0-9_\\-]{8,}")),
             QStringLiteral("sk-[redacted]")},
            // bearer tokens in headers or texts
            {QRegularExpression(QStringLiteral("\\b(Bearer|Basic)\\s+[A-Za-z0-9._~+/=\\-]+"), ci),
             QStringLiteral("\\1 [redacted]")},
            // market-data and other key headers written as "name: value" or "name=value"
            {QRegularExpression(QStringLiteral("\\b(APCA-API-KEY-ID|APCA-API-SECRET-KEY|"
                                               "x-api-key|x-goog-api-key)(\"?\\s*[:=]\\s*\"?)"
                                               "[^\\s\"',;&]+"),
                                ci),
             QStringLiteral("\\1\\2[redacted]")},
            // key-bearing query parameters of addresses
            {QRegularExpression(
                 QStringLiteral("([?&](?:") + secretNames + QStringLiteral(")=)[^&#\\s\"']+"), ci),
             QStringLiteral("\\1[redacted]")},
            // JSON fields holding keys or tokens
            {QRegularExpression(
                 QStringLiteral("(\"(?:") + secretNames +
                     QStringLiteral("|idToken|refreshToken|accessToken)\"\\s*:\\s*\")"
                                    "[^\"]*\""),
                 ci),
             QStringLiteral("\\1[redacted]\"")},
        };
    }();
    return table;
}

} // namespace

// The first line of the error, or all of it when it has one line.
QString CrashReport::title() const {
    const qsizetype end = error.indexOf(QLatin1Char('\n'));
    return end < 0 ? error : error.left(end);
}

json::Object CrashReport::toJson() const {
    json::Object object;
    object.set("time", ss(isoText(time)));
    object.set("kind", ss(kind));
    object.set("error", ss(error));
    object.set("stack", ss(stack));
    object.set("device", ss(device));
    // An absent place or strategy is written as null, which optionalText turns back into nothing;
    // an empty text stays an empty text.
    object.set("where", where ? json::Value(ss(*where)) : json::Value());
    object.set("strategy", strategy ? json::Value(ss(*strategy)) : json::Value());
    return object;
}

// Tolerant of missing fields: an unreadable time becomes the current time and a missing kind
// becomes "Error". Only a place or strategy that is not a text makes it throw.
CrashReport CrashReport::fromJson(const json::Object& object) {
    CrashReport report;
    QDateTime time = QDateTime::fromString(textOr(object, "time", {}), Qt::ISODateWithMs);
    report.time = time.isValid() ? time.toLocalTime() : QDateTime::currentDateTime();
    report.kind = textOr(object, "kind", QStringLiteral("Error"));
    report.error = textOr(object, "error", {});
    report.stack = textOr(object, "stack", {});
    report.device = textOr(object, "device", {});
    report.where = optionalText(object, "where");
    report.strategy = optionalText(object, "strategy");
    return report;
}

QString CrashReport::toText() const {
    QString text = QStringLiteral("Kestrow error report\n");
    text += QStringLiteral("Time: ") + isoText(time) + QLatin1Char('\n');
    text += QStringLiteral("Kind: ") + kind + QLatin1Char('\n');
    text += QStringLiteral("Device: ") + device + QLatin1Char('\n');
    if (where && !where->isEmpty()) text += QStringLiteral("While: ") + *where + QLatin1Char('\n');
    text += QStringLiteral("\nError:\n") + error + QLatin1Char('\n');
    text += QStringLiteral("\nStack:\n") + (stack.isEmpty() ? QStringLiteral("(none)") : stack) +
            QLatin1Char('\n');
    // Unlike the place above, a strategy that is present but empty still gets its heading.
    if (strategy) text += QStringLiteral("\nStrategy:\n") + *strategy + QLatin1Char('\n');
    return text;
}

namespace {

// Every run of kSecretRun or more characters that also occurs in a secret becomes one
// "[redacted]": a secret holding another, a key cut short, the tail of a key behind its
// well-known prefix are all masked whole, whatever order the secrets came in.
QString maskSecretRuns(const QString& text, const QStringList& secrets) {
    constexpr qsizetype run = CrashReports::kSecretRun;
    // A text shorter than one run cannot contain a piece, so it is returned as it came.
    if (secrets.empty() || text.size() < run) return text;
    // The views point into the strings of `secrets`, which must stay alive and unchanged while the
    // set is used. They are compared by content, so a piece is found wherever it occurs in the
    // text.
    QSet<QStringView> pieces;
    // Collects every window of `run` characters. If run were 8, a secret of 10 characters would
    // give 3 pieces, starting at 0, 1 and 2; a secret shorter than run gives none.
    for (const QString& secret : secrets)
        for (qsizetype at = 0; at + run <= secret.size(); ++at)
            pieces.insert(QStringView(secret).mid(at, run));
    std::vector<bool> masked(static_cast<std::size_t>(text.size()), false);
    bool any = false;
    for (qsizetype at = 0; at + run <= text.size(); ++at) {
        if (!pieces.contains(QStringView(text).mid(at, run))) continue;
        // Marks the whole window, so overlapping hits join into one stretch: with a run of 8, hits
        // at 5 and 6 mask characters 5 to 13.
        std::fill_n(masked.begin() + at, run, true);
        any = true;
    }
    if (!any) return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!masked[static_cast<std::size_t>(at)]) {
            result.append(text.at(at));
        } else if (at == 0 || !masked[static_cast<std::size_t>(at - 1)]) {
            // Only the first character of a masked stretch writes the marker; the rest are
            // skipped, so the marker does not tell how long the secret was.
            result.append(QStringLiteral("[redacted]"));
        }
    }
    return result;
}

} // namespace

QString redactSecrets(const QString& text) {
    QStringList secrets;
    for (const CrashReports::Secret& secret : CrashReports::instance().secrets_)
        secrets.append(secret.value);
    // Known secrets go first, while they are still whole. A pattern that stopped partway through
    // one could leave a tail shorter than kSecretRun, which the run search cannot find. Matching a
    // marker again does no harm: "?token=[redacted]" is replaced by the same text.
    QString result = maskSecretRuns(text, secrets);
    for (const Redaction& r : redactions())
        result.replace(r.pattern, r.replacement);
    return result;
}

CrashReports& CrashReports::instance() {
    static CrashReports* reports = new CrashReports(); // lives until the process ends
    return *reports;
}

CrashReports* CrashReports::create(QQmlEngine*, QJSEngine*) {
    CrashReports* reports = &instance();
    // Without this the QML engine would take ownership of the object that create returns and
    // delete the instance the C++ side still uses.
    QJSEngine::setObjectOwnership(reports, QJSEngine::CppOwnership);
    return reports;
}

// The handlers are installed and `done` is called even when the preferences cannot be read; only
// the loading is skipped then.
void CrashReports::install(std::function<void()> done) {
    Preferences::getInstance([done = std::move(done)](Preferences* preferences) {
        CrashReports& self = instance();
        const auto stored = preferences ? preferences->getString(kPreferenceKey) : std::nullopt;
        if (stored) {
            // A list that cannot be read as a whole is not loaded; the next save replaces it.
            try {
                const json::Value list = json::parse(ss(*stored));
                if (!list.isArray()) throw TypeError("the stored error reports are not a list");
                // Filled aside and assigned only after the last item has been read, so a bad item
                // in the middle leaves the current list untouched.
                QList<CrashReport> loaded;
                for (const json::Value& item : list.asArray()) {
                    if (!item.isObject()) throw TypeError("a stored error report is not an object");
                    loaded.append(CrashReport::fromJson(item.asObject()));
                }
                self.reports_ = loaded;
                emit self.reportsChanged();
            } catch (const std::exception&) {
                // Left empty on purpose: an unreadable list starts a fresh one.
            }
        }
        // Installing twice must not chain the handler to itself.
        const QtMessageHandler previous = qInstallMessageHandler(messageHandler);
        if (previous != messageHandler) previousHandler() = previous;
        setUncaughtErrorHandler([](const QString& error, const QString& stack) {
            record(kUncaughtKind, error, stack);
        });
        if (done) done();
    });
}

void CrashReports::watchQmlEngine(QQmlEngine& engine) {
    QObject::connect(&engine, &QQmlEngine::warnings, &instance(),
                     [](const QList<QQmlError>& errors) {
                         for (const QQmlError& error : errors) {
                             const QString text = error.description();
                             if (isNoise(text)) continue;
                             // The place reads like "qrc:/Main.qml:12". There is no stack for a
                             // warning, so record recognises the test harness by this text.
                             const QString where = error.url().toString() + QLatin1Char(':') +
                                                   QString::number(error.line());
                             record(kToolkitKind, text, {}, true, where);
                         }
                     });
}

QDateTime CrashReports::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

// The common path of every report. Masking comes before the comparison, the list and the save, so
// neither the screen nor the store gets the raw text.
void CrashReports::record(const QString& kind, const QString& error, const QString& stack,
                          bool popup, const std::optional<QString>& where) {
    CrashReports& self = instance();
    const QString text = redactSecrets(error);
    if (stack.contains(kAutomationPath) || (where && where->contains(kAutomationPath))) return;
    const QDateTime now = self.now();
    // Only the last recorded error is compared, by its masked text and not its kind: A, B, A gives
    // three reports. A dropped repeat does not move lastTime_, so a steady error comes back once
    // per period: if kRepeatSeconds were 10, errors at 0, 4, 8 and 12 seconds would be recorded at
    // 0 and 12.
    if (self.lastError_ == text && self.lastTime_.isValid() &&
        self.lastTime_.msecsTo(now) < kRepeatSeconds * 1000)
        return;
    // Noted before the signal below: a listener that fails with the same text is then dropped as a
    // repeat instead of recording in a circle.
    self.lastError_ = text;
    self.lastTime_ = now;

    CrashReport report;
    report.time = now;
    report.kind = kind;
    report.error = text;
    report.stack = redactSecrets(_trim(stack));
    report.device = _device();
    report.where = where ? std::optional<QString>(redactSecrets(*where)) : std::nullopt;
    report.strategy = _strategy();
    // Covers the strategy source's own error message too, since _strategy returns that as text.
    if (report.strategy) report.strategy = redactSecrets(*report.strategy);

    self.reports_.prepend(report);
    // The newest is at the front, so cutting the end drops the oldest.
    if (self.reports_.size() > kLimit) self.reports_.resize(kLimit);
    emit self.reportsChanged();
    _save();
    // Queued, because record may be running inside Qt's message handler or a QML warning. The
    // popup opens from the event loop with its own copy of the report, which holds even if the
    // list is cleared meanwhile.
    if (popup)
        QMetaObject::invokeMethod(
            &self, [report] { _showPopup(report); }, Qt::QueuedConnection);
}

// The list in memory empties at once and the stored one follows. `done` means the attempt is over,
// not that it succeeded: it also runs when the store is unavailable or the write fails.
void CrashReports::clear(std::function<void()> done) {
    CrashReports& self = instance();
    self.reports_.clear();
    emit self.reportsChanged();
    Preferences::getInstance([done = std::move(done)](Preferences* preferences) {
        if (!preferences) {
            if (done) done();
            return;
        }
        json::Array list;
        preferences->setString(kPreferenceKey, qs(json::encode(list)), [done](bool) {
            if (done) done();
        });
    });
}

void CrashReports::_save() {
    // The list is encoded when the store is ready, so the save that ends last holds the newest.
    Preferences::getInstance([](Preferences* preferences) {
        if (!preferences) return;
        json::Array list;
        for (const CrashReport& report : instance().reports_)
            list.push_back(report.toJson());
        preferences->setString(kPreferenceKey, qs(json::encode(list)));
    });
}

// Drops blank lines and keeps the first 40, where the innermost calls usually stand. A stack of 45
// lines becomes 40 and a last line "… 5 more lines".
QString CrashReports::_trim(const QString& stack) {
    QStringList lines;
    for (const QString& line : stack.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) lines.append(line);
    }
    constexpr int kKept = 40;
    if (lines.size() > kKept) {
        const qsizetype dropped = lines.size() - kKept;
        lines.resize(kKept);
        lines.append(QStringLiteral("… %1 more lines").arg(dropped));
    }
    return lines.join(QLatin1Char('\n'));
}

QString CrashReports::_device() {
    const QString version = QSysInfo::prettyProductName();
    const QString system =
        version.isEmpty() ? QStringLiteral("unknown") : QStringLiteral("linux ") + version;
    QString size;
    // The size is added only when there is a window size and the navigation has its context, so an
    // error during start-up still gets a device line without it.
    if (const auto window = NavigationService::instance().windowSize();
        window && NavigationService::instance().hasContext())
        size = QStringLiteral(" · %1×%2 phone layout").arg(window->width()).arg(window->height());
    return QStringLiteral("Kestrow ") + kAppVersion + QStringLiteral(" build ") + kAppBuild +
           QStringLiteral(" (") + kBuildMode + QStringLiteral(") · ") + system + size;
}

// Gives nothing while no source is set or the navigation has no context. A source that throws must
// not cost the report, so its message takes the strategy's place.
std::optional<QString> CrashReports::_strategy() {
    if (!NavigationService::instance().hasContext() || !instance().strategySource_)
        return std::nullopt;
    try {
        return instance().strategySource_();
    } catch (const std::exception& error) {
        return QStringLiteral("(could not read the strategy: ") +
               QString::fromStdString(error.what()) + QLatin1Char(')');
    }
}

void CrashReports::_showPopup(const CrashReport& report) {
    CrashReports& self = instance();
    NavigationService& navigation = NavigationService::instance();
    // One popup at a time: a report that comes while one is open gets none later, but it is
    // already in the list.
    if (self.popupOpen_ || !navigation.hasContext()) return;
    self.popupOpen_ = true;
    try {
        navigation.showCrashPopup(report, [] { instance().popupOpen_ = false; });
    } catch (...) {
        // The closing callback cannot be counted on when the popup failed to open; a flag left up
        // would block every later popup.
        self.popupOpen_ = false;
        throw;
    }
}

void CrashReports::openCrashReports() {
    NavigationService::instance().openCrashReports();
}

void CrashReports::_copyReport(const QString& text, const QString& message) {
    NavigationService& navigation = NavigationService::instance();
    navigation.copyToClipboard(text);
    // Copying works without a context; only the notice needs one.
    if (navigation.hasContext()) navigation.queueSnackBar(message, 4);
}

void CrashReports::copyReport(const QString& text) {
    guardQmlCall([&] { _copyReport(text); });
}

// Joins the reports in list order with a "---" line between them. Three reports give the notice "3
// reports copied"; an empty list copies an empty text and says 0.
void CrashReports::copyAll() {
    guardQmlCall([this] {
        QStringList texts;
        for (const CrashReport& report : reports_)
            texts.append(report.toText());
        _copyReport(texts.join(QStringLiteral("\n\n---\n\n")),
                    QString::number(texts.size()) + QStringLiteral(" reports copied"));
    });
}

void CrashReports::clearAll() {
    guardQmlCall([] { clear(); });
}

void CrashReports::showReports() {
    guardQmlCall([] { openCrashReports(); });
}

QVariantList CrashReports::reportRows() const {
    // A fixed locale keeps the month names and AM/PM in English whatever the system's language:
    // "Mar 5, 2:07 PM".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QVariantList rows;
    for (const CrashReport& report : reports_) {
        rows.append(QVariantMap{
            {QStringLiteral("title"), report.title()},
            {QStringLiteral("subtitle"),
             report.kind + QStringLiteral(" · ") +
                 english.toString(report.time, QStringLiteral("MMM d, h:mm AP"))},
            {QStringLiteral("text"), report.toText()},
        });
    }
    return rows;
}

void CrashReports::addSecret(const QString& secret, const QString& holder) {
    // A secret shorter than one run yields no piece to search for, so storing it would mask
    // nothing.
    if (secret.size() < kSecretRun) return;
    std::vector<Secret>& secrets = instance().secrets_;
    // A value that extends or shortens the holder's earlier one replaces it, so a key entered bit
    // by bit leaves one entry and not one per step. An unrelated new value is added beside the
    // old, which stays masked. Without a holder nothing is replaced.
    if (!holder.isEmpty())
        std::erase_if(secrets, [&](const Secret& kept) {
            return kept.holder == holder &&
                   (secret.startsWith(kept.value) || kept.value.startsWith(secret));
        });
    if (std::none_of(secrets.begin(), secrets.end(),
                     [&](const Secret& kept) { return kept.value == secret; }))
        secrets.push_back({holder, secret});
}

void CrashReports::setStrategySource(std::function<QString()> source) {
    instance().strategySource_ = std::move(source);
}

// An empty function brings back the system clock.
void CrashReports::setClock(std::function<QDateTime()> clock) {
    instance().clock_ = std::move(clock);
}

// Clears the list, the repeat check and the popup flag. The secrets, the clock, the strategy
// source and the stored list stay as they are.
void CrashReports::resetForTests() {
    CrashReports& self = instance();
    self.reports_.clear();
    self.lastError_.reset();
    self.lastTime_ = QDateTime();
    self.popupOpen_ = false;
    emit self.reportsChanged();
}

} // namespace kestrow
