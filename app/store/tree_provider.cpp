/*
 * Owns the open strategy: its path, its tree and the registry of strategies read from disk at
 * construction. Opening a file replaces path, tree and undo history together, and only once the
 * file has been parsed. Saving writes the tree and then asks for a cloud copy; a tree opened from
 * a sample is first given a new path in the user's own folder. Path and tree must stay in step,
 * since a save writes whatever tree_ holds to whatever path_ names.
 */
#include "tree_provider.h"

#include "state/providers.h"

#include "platform/console.h"
#include "reports/crash_reports.h"
#include "navigation/navigation_service.h"
#include "platform/scheduler.h"
#include "platform/preferences.h"
#include "store/cloud_copy.h"
#include "store/readable_name.h"
#include "store/strategy_files.h"
#include "store/undo.h"
#include "strategy_tree.h"
#include "reports/uncaught_errors.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<TreeProvider>();
} // namespace

namespace {

const QString kOwnPrefix = kOwnFolder + QLatin1Char('/');
const QString kJson = QStringLiteral(".json");

// The tree of every new strategy, keys in this order.
json::Object newStrategy(const QString& name) {
    json::Object tree;
    // Each new strategy starts with this same id; the registry tells strategies apart by path.
    tree.set("id", "mFye1tuBkZZt3sf9T3br");
    tree.set("step", "root");
    tree.set("name", name.toStdString());
    tree.set("description", "");
    tree.set("rebalance", "none");
    tree.set("rebalance-corridor-width", 0.1);
    tree.set("children", json::Array());
    return tree;
}

// Parsed from the bytes, so that text that is not UTF-8 fails like text that is not JSON.
json::Object strategyFromBytes(const QByteArray& bytes) {
    const json::Value value =
        json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The registry accepts whatever JSON a file holds, so a list or a number is turned away only
    // here, at opening.
    if (!value.isObject()) throw TypeError("a strategy file must hold one JSON object");
    return value.asObject();
}

// Looked up at each call, so the history is created when first needed and follows a replacement
// set of providers.
Undo& undoHistory() { return Providers::app().read<Undo>(); }

// Both openings that nobody waits for end up as error reports when they fail.
void reportUncaught() {
    // Works only while an exception is being handled, so this must be called from inside a catch
    // block.
    const std::exception_ptr error = std::current_exception();
    if (!reportUncaughtError(error))
        CrashReports::record(CrashReports::kUncaughtKind, errorText(error));
}

} // namespace

// The folders are read here by relative path, so prepareMobileStorage() must have changed the
// current directory before this object is first read.
TreeProvider::TreeProvider(QObject* parent) : QObject(parent), registry_(_readStrategyFiles()) {
    CrashReports::setStrategySource([this] { return strategyReport(); });
    // Posted: the shell attaches the automatic re-run after creating this object, and the
    // first opening must reach it.
    Scheduler::instance().singleShot(0, this, [this] {
        // The answer may come after this object is gone; the QPointer is null then, where a
        // captured this would dangle.
        Preferences::getInstance([self = QPointer<TreeProvider>(this)](Preferences* preferences) {
            if (!self) return;
            std::optional<QString> lastStrat;
            if (preferences) lastStrat = preferences->getString(kLastStrategyKey);
            self->openAtStart(lastStrat);
        });
    });
}

// The source set in the constructor captures this, so it is taken back before a later report could
// call into a destroyed object.
TreeProvider::~TreeProvider() { CrashReports::setStrategySource({}); }

TreeProvider* TreeProvider::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<TreeProvider*>(stateObjectForQml(
        js, [] { return &Providers::app().read<TreeProvider>(); }));
}

json::Object TreeProvider::_readStrategyFiles() { return readStrategyFolders(); }

QString TreeProvider::startupPath(const json::Object& registry,
                                  const std::optional<QString>& lastStrat) {
    // The registry holds only files that could be decoded, so a last strategy that is gone or
    // unreadable is passed over. The fixed choices come next, then the first entry. With an empty
    // registry the result may name a file that does not exist, which load_strat_file() accepts.
    if (lastStrat && registry.contains(lastStrat->toStdString())) return *lastStrat;
    for (const QString& path : {kFirstStrategy, kDefaultSample})
        if (registry.contains(path.toStdString())) return path;
    if (!registry.empty()) return QString::fromStdString(registry.entries().front().first);
    return kFirstStrategy;
}

void TreeProvider::openAtStart(const std::optional<QString>& lastStrat) {
    const QString path = startupPath(registry_, lastStrat);
    if (lastStrat && path == *lastStrat) consoleLine(QStringLiteral("last_strat ") + path);
    try {
        load_strat_file(path);
    } catch (...) {
        reportUncaught();
    }
}

void TreeProvider::load_strat_file(const QString& path) {
    consoleLine(QStringLiteral("loading strat file ") + path);
    if (!fileExists(path)) {
        // A missing file is no error: the open strategy, its path and its undo history stay as
        // they were.
        consoleLine(QStringLiteral("File not existing."));
        return;
    }
    const QByteArray bytes = readStrategyFileBytes(path);
    json::Object tree;
    try {
        tree = strategyFromBytes(bytes);
        // Only a sample is altered on opening; an own strategy keeps its tree as stored.
        if (!isMyStrategy(path)) removePassThroughs(tree);
    } catch (const std::exception& error) {
        const QString message = QStringLiteral("error loading strat file ") + path;
        showAlertDialog(message);
        consoleLine(message + QLatin1Char(' ') + QString::fromUtf8(error.what()));
        throw;
    }
    // Only now: a failed opening must not leave the old tree under the new path, where a save
    // or the cloud copy would write it over the unreadable file.
    path_ = path;
    openDeleted_ = false;
    // The history belongs to the tree being replaced; an undo kept across the change could put one
    // strategy's tree under another's path. It is emptied before setTree() notifies the listeners.
    undoHistory().clear_history();
    setTree(std::move(tree));
    // Reached only after a successful opening, so a file that failed is not remembered for the
    // next start. The path is captured by copy because the callback may run after this call has
    // returned.
    Preferences::getInstance([path](Preferences* preferences) {
        if (preferences) preferences->setString(kLastStrategyKey, path);
    });
}

void TreeProvider::setTree(json::Object tree) {
    consoleLine(QStringLiteral("SETTING TREE"));
    tree_ = std::move(tree);
    emit changed();
}

void TreeProvider::set_needs_backtest(bool needsBacktest, bool runNow) {
    needsBacktest_ = needsBacktest;
    runNow_ = runNow;
    emit changed();
}

void TreeProvider::notifyListenersAfterDelay() {
    // One notification per call: two undos in a row are both seen.
    Scheduler::instance().singleShot(kNotifyDelayMs, this, [this] { emit changed(); });
}

bool TreeProvider::save_strat_file() {
    // Decided before _becomeOwnCopy() changes path_. The result tells the caller that the strategy
    // now has a new path and name.
    const bool copied = !isMyStrategy(path_);
    if (copied) _becomeOwnCopy();
    consoleLine(QStringLiteral("saving strat file ") + path_);
    writeStrategyFile(path_, tree_);
    // Asked for only after the local write: when that throws, no cloud copy is requested and
    // openDeleted_ stays set for the next save.
    CloudCopy::instance().saveSoon(path_, tree_);
    // A strategy deleted while it stayed open is stored again.
    const bool restored = std::exchange(openDeleted_, false);
    if (restored) registry_.set(path_.toStdString(), tree_);
    // An ordinary save changes neither the path nor the registry, so it sends no notification.
    if (copied || restored) emit changed();
    return copied;
}

void TreeProvider::_becomeOwnCopy() {
    QString base;
    if (const json::Value* name = tree_.find("name"); name && !name->isNull())
        base = QString::fromStdString(json::textOf(*name)).trimmed();
    // A missing, null or blank name falls back to the file name: "strat_files/Momentum.json" gives
    // "Momentum".
    if (base.isEmpty()) {
        base = path_.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
        base.remove(kJson);
    }
    // Capped before the suffix, so that a long name still gets distinct copies.
    const QString stem = fileNameFor(base);
    for (int copy = 1;; ++copy) {
        // "Momentum" becomes "Momentum (copy)", then "Momentum (copy 2)" if that is taken.
        const QString suffix = copy == 1 ? QStringLiteral(" (copy)")
                                         : QStringLiteral(" (copy %1)").arg(copy);
        const QString candidate = kOwnPrefix + stem + suffix + kJson;
        // Both are asked, because a file that could not be decoded at start is on disk but not in
        // the registry.
        if (registry_.contains(candidate.toStdString()) || fileExists(candidate)) continue;
        // The displayed name is built from base, so it keeps the characters and length that
        // fileNameFor() takes out of the file name.
        tree_.set("name", (base + suffix).toStdString());
        path_ = candidate;
        registry_.set(candidate.toStdString(), tree_);
        return;
    }
}

void TreeProvider::new_strat_file(const QString& name) {
    tree_ = deep_copy(newStrategy(name));
    // Trimmed again because dropping a forbidden character can leave a blank at the end: "a ?"
    // becomes "a " and then "a". A name made only of such characters ends up empty and gets a
    // generated one.
    QString stem = fileNameFor(name.trimmed()).trimmed();
    if (stem.isEmpty()) stem = generate_name();
    QString candidate = kOwnPrefix + stem + kJson;
    // The plain name is tried first, then "Idea 2.json", "Idea 3.json" and so on.
    for (int number = 2; registry_.contains(candidate.toStdString()) || fileExists(candidate);
         ++number)
        candidate = kOwnPrefix + stem + QLatin1Char(' ') + QString::number(number) + kJson;
    path_ = candidate;
    registry_.set(candidate.toStdString(), tree_);
    // path_ already lies in the user's own folder, so no copy is made and the save may send no
    // notification; the one below makes sure listeners hear of the new strategy.
    save_strat_file();
    emit changed();
}

void TreeProvider::delete_strat_file_if_exists(std::optional<QString> path) {
    const QString target = path.value_or(path_);
    // The tree stays open after its file is deleted; the flag makes the next save put it back in
    // the registry.
    if (target == path_) openDeleted_ = true;
    registry_.remove(target.toStdString());
    // Comes before the check for the file, so a strategy that is no longer on disk still loses its
    // cloud copy.
    CloudCopy::instance().remove(target);
    if (!fileExists(target)) {
        consoleLine(QStringLiteral("File is not existing."));
        return;
    }
    consoleLine(QStringLiteral("File is existing."));
    QFile file(target);
    if (!file.remove())
        throw FileSystemError("could not delete " + target.toStdString() + ": " +
                              file.errorString().toStdString());
    consoleLine(QStringLiteral("File is deleted."));
}

void TreeProvider::reload_tree() {
    try {
        // Reopening drops unsaved edits and the undo history. If it fails, the current tree stays
        // and the error is reported.
        load_strat_file(path_);
    } catch (...) {
        reportUncaught();
    }
}

void TreeProvider::countAiRequest() {
    ++aiRequests_;
    emit changed();
}

QString TreeProvider::strategyReport() const {
    QString report;
    if (runPeriod_) {
        const auto [start, end] = runPeriod_();
        const auto day = [](const QDate& date) {
            // Month and day are padded to two digits, the year is written as a plain number: 5
            // March 2024 gives 2024-03-05.
            return QString::number(date.year()) + date.toString(QStringLiteral("-MM-dd"));
        };
        report = QStringLiteral("Backtest period: ") + day(start) + QStringLiteral(" to ") +
                 day(end) + QLatin1Char('\n');
    }
    // Uses the tree in memory, so the report shows edits that are not saved yet.
    return report + QString::fromStdString(json::encodeIndented(tree_, 1));
}

} // namespace kestrow
