#pragma once

// The open strategy: its file path and its live tree, which every editor changes in place, and
// the store of strategy files behind it (the registry of every file, opening, saving, copying a
// sample, creating and deleting). The tree stays a JSON value so that nodes keep their identity;
// screens reach it only through models and invokables.

#include "json.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

class TreeProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(bool needsBacktest READ needsBacktest NOTIFY changed)
    Q_PROPERTY(bool runNow READ runNow NOTIFY changed)
    Q_PROPERTY(int aiRequestCount READ aiRequestCount NOTIFY changed)
    Q_PROPERTY(bool openDeleted READ openDeleted NOTIFY changed)
public:
    static inline const QString kFirstStrategy = QStringLiteral("my_strat_files/My First Strategy.json");
    static inline const QString kDefaultSample = QStringLiteral("strat_files/bigtechmomentum.json");
    static inline const QString kLastStrategyKey = QStringLiteral("last_strat");
    static constexpr int kNotifyDelayMs = 10;

    // Reads every strategy file into the registry, then posts the opening of the last strategy
    // to the event loop, so that whoever creates this object can attach its listeners first.
    explicit TreeProvider(QObject* parent);
    ~TreeProvider() override;
    static TreeProvider* create(QQmlEngine* qml, QJSEngine* js);

    const QString& path() const { return path_; }
    // Whether the open strategy's file was deleted while it stayed open; saving stores it again.
    bool openDeleted() const { return openDeleted_; }
    const json::Object& tree() const { return tree_; }
    bool needsBacktest() const { return needsBacktest_; }
    bool runNow() const { return runNow_; }
    int aiRequestCount() const { return aiRequests_; }

    // The registry: relative path to tree, samples first. Entries read from files are trees of
    // their own; a created or copied strategy is registered with the live tree itself.
    json::Object& all_strats() { return registry_; }
    static json::Object _readStrategyFiles();

    // The strategy to open at start: `lastStrat` when registered, else the first strategy, else
    // the default sample, else the first registered path, else the first strategy's path.
    static QString startupPath(const json::Object& registry, const std::optional<QString>& lastStrat);

    // Opens a strategy file; samples come unwrapped of their pass-through blocks. A file that is
    // not one JSON object shows the error dialog and throws; a missing file changes nothing. The
    // path, the undo history and "last_strat" change only when the opening succeeds.
    void load_strat_file(const QString& path);
    // Replaces the live tree and notifies.
    void setTree(json::Object tree);
    // For code that changed the live tree in place.
    void notifyListeners() { emit changed(); }
    void set_needs_backtest(bool needsBacktest, bool runNow);
    // After undo and redo, whose actions change the tree without telling anyone.
    void notifyListenersAfterDelay();

    // Writes the open strategy; a sample first becomes the user's own copy. Returns whether it
    // did. A failed write throws and asks for no cloud copy.
    bool save_strat_file();
    void _becomeOwnCopy();
    // Makes, registers, opens and writes a new empty strategy; never overwrites one.
    void new_strat_file(const QString& name);
    // Removes the strategy from the registry, the cloud and the disk; the open path and tree
    // stay (the open one is marked deleted), and nobody is notified.
    void delete_strat_file_if_exists(std::optional<QString> path = std::nullopt);
    // Opens the current path again; a failure becomes an error report.
    void reload_tree();

    void countAiRequest();

    // The back-test period that error reports show above the strategy; the run settings
    // supply it.
    using RunPeriod = std::function<std::pair<QDate, QDate>()>;
    void setRunPeriod(RunPeriod period) { runPeriod_ = std::move(period); }
    // What an error report says about the open strategy.
    QString strategyReport() const;

signals:
    void changed();

private:
    void openAtStart(const std::optional<QString>& lastStrat);

    QString path_;
    bool openDeleted_ = false;
    json::Object tree_;
    json::Object registry_;
    bool needsBacktest_ = true;
    bool runNow_ = true;
    int aiRequests_ = 0;
    RunPeriod runPeriod_;
};

} // namespace kestrow
