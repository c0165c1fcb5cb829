/*
 * Holds one strategy in memory and carries it from a typed request to a saved file. A request
 * passes the quota check and then the AI call; takeProposal installs the reply and starts a
 * back-test, and each accepted edit changes that strategy in place and starts another. The quota
 * check, AI call, key lookup and run answer through callbacks, which hold a QPointer to the
 * session and give up once it is gone. runId_ decides which run may write its outcome, and
 * changed() tells the page to read the state again.
 */
#include "ai/create_session.h"

#include "ai/ai_client.h"
#include "ai/ai_flows.h"
#include "ai_strategy.h"
#include "errors.h"
#include "navigation/navigation_service.h"
#include "platform/scheduler.h"
#include "run/alpaca_credentials.h"
#include "state/providers.h"
#include "store/readable_name.h"
#include "store/strategy_files.h"
#include "store/tree_provider.h"
#include "strategy_tree.h"
#include "tables/all_symbols.h"

#include <QUuid>

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<CreateSession>();
} // namespace

namespace {

// Reads one point of the value series without throwing: "101.5" becomes 101.5, while text that is
// no number, or any other kind of value, becomes 0.
double numberOf(const json::Value& value) {
    if (value.isNumber()) return value.asDouble();
    if (value.isString()) return QString::fromStdString(value.asString()).toDouble();
    return 0;
}

// Text that is not an ISO date gives an invalid QDateTime rather than an error.
QDateTime dayOf(const json::Value& value) {
    return QDate::fromString(QString::fromStdString(json::textOf(value)), Qt::ISODate)
        .startOfDay();
}

// A missing key reads as a null value, so the helpers below can test the kind without a separate
// check for absence.
json::Value member(const json::Object& object, std::string_view key) {
    const json::Value* value = object.find(key);
    return value ? *value : json::Value();
}

// A missing member or one of another kind gives an empty object, which lets nested lookups be
// chained on an incomplete result.
json::Object objectAt(const json::Object& object, std::string_view key) {
    const json::Value value = member(object, key);
    return value.isObject() ? value.asObject() : json::Object();
}

json::Array arrayAt(const json::Object& object, std::string_view key) {
    const json::Value value = member(object, key);
    return value.isArray() ? value.asArray() : json::Array();
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Assets without a display name take the directory's, or their ticker when it has none.
void nameUnnamedAssets(const json::Object& tree) {
    const SymbolDirectory& directory = All_symbols();
    // The loop variable is a handle on the node inside the tree, so setting a name on it changes
    // the strategy itself.
    for (json::Object node : tree_nodes(tree)) {
        // The test is for the key, not its content: a name that is present but empty is left
        // alone.
        if (json::textOf(node, "step") != "asset" || node.contains("name")) continue;
        const std::string ticker = json::textOf(node, "ticker");
        const auto name = directory.nameFor(ticker);
        node.set("name", name ? std::string(*name) : ticker);
    }
}

} // namespace

// The series is read leniently through numberOf, but the three figures go through ensureDouble, so
// a malformed figure fails the whole result instead of showing as 0.
CreateBacktest CreateBacktest::fromResult(const json::Object& result) {
    CreateBacktest run;
    for (const json::Value& value : arrayAt(objectAt(result, "stack_plot_data"), "total_value"))
        run.values.append(numberOf(value));
    const json::Object figures = objectAt(result, "other_data");
    run.annualReturn = ensureDouble(member(figures, "annualizedreturn"));
    run.sharpe = ensureDouble(member(figures, "sharpe"));
    run.drawdown = ensureDouble(member(figures, "drawdown"));
    const json::Array days = arrayAt(result, "date_time_y_axis");
    // Without any days, start and end stay invalid, which callers can test with isValid().
    if (!days.empty()) {
        run.start = dayOf(days.at(0));
        run.end = dayOf(days.at(days.size() - 1));
    }
    return run;
}

CreateSession::CreateSession(QObject* parent, BacktestRunner runner)
    : QObject(parent), runner_(std::move(runner)) {}

// QML gets the instance held by the app's providers instead of building its own, so C++ and QML
// work on the same session.
CreateSession* CreateSession::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<CreateSession*>(stateObjectForQml(
        js, [] { return &Providers::app().read<CreateSession>(); }));
}

void CreateSession::generate(const QString& text, TreeProvider& trees, std::function<void()> done) {
    const QString request = text.trimmed();
    // busy() also covers the quota check, so a second request made before that answer arrives is
    // ignored; `done` still runs for it.
    if (request.isEmpty() || busy()) {
        if (done) done();
        return;
    }
    checking_ = true;
    QPointer<TreeProvider> provider(&trees);
    QPointer<CreateSession> self(this);
    AiClient::usingSharedKey([self, provider, request, done](bool shared) {
        if (!self || !provider) return;
        self->checking_ = false;
        // The limit applies to the shared key alone. With 49 requests counted the 50th goes
        // through and raises the count to 50; the next one is refused.
        if (shared && provider->aiRequestCount() >= kSharedKeyLimit) {
            self->error_ = kQuotaText;
            emit self->changed();
            if (done) done();
            return;
        }
        // Counted before the request is sent, and with the user's own key too, so a request that
        // later fails has still been counted.
        provider->countAiRequest();
        self->busy_ = true;
        self->attempt_ = 1;
        self->error_.reset();
        emit self->changed();
        askForStrategy(
            json::Object(), ai::AiMode::create,
            [self](int attempt) {
                if (!self) return;
                self->attempt_ = attempt;
                emit self->changed();
            },
            request.toStdString(), [self, done](ai::Outcome<ai::AiProposal> outcome) {
                if (!self) return;
                try {
                    // get() rethrows a failure from the AI step, so one try block covers both that
                    // and errors raised while the proposal is taken over.
                    const ai::AiProposal& proposal = outcome.get();
                    self->takeProposal(proposal.tree, proposal.problems);
                } catch (const AiError& error) {
                    // An AiError message is shown as it stands; other exceptions get a general
                    // lead-in below.
                    self->error_ = QString::fromStdString(error.message());
                } catch (const std::exception& error) {
                    self->error_ = QStringLiteral("Something went wrong: ") + errorText(error);
                }
                self->busy_ = false;
                emit self->changed();
                if (done) done();
            });
    });
}

void CreateSession::takeProposal(const json::Object& tree, const std::vector<std::string>& problems) {
    // The copy is made first because removePassThroughs works on the tree in place, and the
    // proposal's own tree should not change.
    const json::Object strategy = deep_copy(tree);
    removePassThroughs(strategy);
    strategy_ = strategy;
    problems_.clear();
    for (const std::string& problem : problems)
        problems_.append(QString::fromStdString(problem));
    // Forgetting the path makes the next save choose a new file; otherwise it would overwrite the
    // strategy saved before this proposal.
    savedPath_.reset();
    dirty_ = false;
    backtest_.reset();
    backtestError_.reset();
    busy_ = false;
    emit changed();
    // The run starts even when the proposal came with problems.
    backtest();
}

void CreateSession::backtest(std::function<void()> done) {
    if (!strategy_) {
        if (done) done();
        return;
    }
    // Taking a new id makes every earlier run stale, including one still waiting for its keys.
    const int run = ++runId_;
    running_ = true;
    // The previous result stays in backtest_ while this run works, so after an edit the old
    // figures remain readable until the new outcome arrives.
    backtestError_.reset();
    emit changed();

    // A snapshot, since an edit made while the keys are being fetched changes strategy_ in place
    // and would otherwise alter this run's input.
    const json::Object strategy = deep_copy(*strategy_);
    QPointer<CreateSession> self(this);
    alpacaKeys([self, run, strategy, done](const KeyPair& keys) {
        if (!self) return;
        // Five years ending two days ago, so that the last day's bars are settled.
        const QDateTime end = Scheduler::instance().now().toLocalTime().addSecs(-48 * 3600);
        // 1825 is 5 × 365, so leap days put the start a day or two later than the same calendar
        // date five years before.
        const QDateTime start = end.addDays(-kRunDays);
        json::Object params;
        params.set("from", start.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        params.set("to", end.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        params.set("initial_cash", "10000");
        params.set("apikey", keys.keyId.toStdString());
        params.set("apisecret", keys.secret.toStdString());
        json::Object request;
        request.set("params", params);
        request.set("data", strategy);

        self->runner_(request, self, [self, run, done](const BacktestOutcome& outcome) {
            if (!self) return;
            // A newer run owns the fields: this outcome is dropped.
            if (run != self->runId_) {
                if (done) done();
                return;
            }
            // Both taking the outcome and reading its figures can throw; either way the old result
            // is cleared and an error text replaces it.
            try {
                self->backtest_ = CreateBacktest::fromResult(outcome.take());
            } catch (...) {
                self->backtest_.reset();
                self->backtestError_ = runErrorText(std::current_exception());
            }
            self->running_ = false;
            emit self->changed();
            if (done) done();
        });
    });
}

std::optional<QString> CreateSession::edit(const Part& part, const QString& value) {
    if (!strategy_) return QStringLiteral("nothing to edit");
    const std::unordered_set<std::string> known = All_symbols().keySet();
    if (const auto refused = applyEdit(part, value.toStdString(), known))
        return QString::fromStdString(*refused);
    // Done after the edit and before the problem check, since a changed ticker may leave an asset
    // without a name.
    nameUnnamedAssets(*strategy_);
    problems_.clear();
    for (const std::string& problem : problemsWith(*strategy_, known))
        problems_.append(QString::fromStdString(problem));
    dirty_ = true;
    emit changed();
    // The edit is reported as accepted at once; the back-test it starts ends later and signals
    // changed() again.
    backtest();
    return std::nullopt;
}

QString CreateSession::save(TreeProvider& trees) {
    if (!strategy_) throw StateError("there is no created strategy to save");
    json::Object& registry = trees.all_strats();
    QString path;
    if (savedPath_) {
        path = *savedPath_;
    } else {
        const json::Value* stored = strategy_->find("name");
        // A missing name, or one that leaves nothing after cleaning and trimming, is replaced by a
        // generated one.
        QString name = fileNameFor(stored ? QString::fromStdString(json::textOf(*stored)) : QString())
                           .trimmed();
        if (name.isEmpty()) name = generate_name();
        // The first candidate has no number: "Momentum.json", then "Momentum 2.json", "Momentum
        // 3.json" and so on.
        const auto pathFor = [&name](int n) {
            return kOwnFolder + QLatin1Char('/') + name +
                   (n > 1 ? QStringLiteral(" %1").arg(n) : QString()) + QStringLiteral(".json");
        };
        int n = 1;
        path = pathFor(n);
        // Both places are checked, as a path may be in the registry without a file on disk, or on
        // disk without being registered.
        while (fileExists(path) || registry.contains(path.toStdString()))
            path = pathFor(++n);
    }
    // An id is made only when there is none, so later saves of the same strategy keep it.
    const json::Value* id = strategy_->find("id");
    if (!id || id->isNull())
        strategy_->set("id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    // The write comes before the registry, savedPath_ and dirty_ are touched, so a throw here
    // leaves those three as they were.
    writeStrategyFile(path, *strategy_);
    // The registry gets its own copy; sharing the handle would let unsaved edits on the Create
    // page show up in the Library.
    registry.set(path.toStdString(), deep_copy(*strategy_));
    savedPath_ = path;
    dirty_ = false;
    emit changed();
    // The Library lists the registry when the tree provider notifies: without this, the
    // strategy just saved "to your library" would be missing there.
    trees.notifyListeners();
    return path;
}

} // namespace kestrow
