/*
 * Turns tree changes into runs on Counter and follows each run to its end. A tree change either
 * waits or goes straight to _run, which compares the input's signature with the last one, checks
 * the tree for problems and asks Counter to start. Counter's notifications then lead back here:
 * the start of loading fixes which input is running, and its end records or forgets a failure, may
 * arm a retry and releases a queued run. Until attach has supplied both objects, _run does
 * nothing.
 */
#include "mobile_auto_run.h"

#include "state/providers.h"

#include "ai_strategy.h"
#include "tables/all_symbols.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "navigation/navigation_service.h"
#include "store/tree_provider.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<MobileAutoRun>();
} // namespace

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Built on the first call and kept until the program ends, so later checks reuse the same set.
const std::unordered_set<std::string>& knownTickers() {
    static const std::unordered_set<std::string> known = All_symbols().keySet();
    return known;
}

// A ticker list text that is no JSON list makes the tree impossible to run, not the check fail.
QStringList problemsOf(const json::Object& tree) {
    QStringList problems;
    try {
        for (const std::string& problem : problemsWith(tree, knownTickers()))
            problems.append(qs(problem));
    } catch (const FormatError& error) {
        problems.append(QStringLiteral("the ticker list %1 cannot be read").arg(qs(error.source())));
    }
    return problems;
}

} // namespace

// Lets a rename leave the signature unchanged: {"name": "A", "children": [{"editing": true,
// "ticker": "SPY"}]} becomes {"children": [{"ticker": "SPY"}]}. Scalars come back as they are.
json::Value withoutPresentation(const json::Value& node) {
    if (node.isObject()) {
        json::Object copy;
        for (const auto& [key, value] : node.asObject())
            if (key != "name" && key != "description" && key != "editing")
                copy.set(key, withoutPresentation(value));
        return copy;
    }
    if (node.isArray()) {
        json::Array copy;
        for (const json::Value& item : node.asArray())
            copy.push_back(withoutPresentation(item));
        return copy;
    }
    return node;
}

MobileAutoRun::MobileAutoRun(QObject* parent) : QObject(parent) {}

MobileAutoRun* MobileAutoRun::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<MobileAutoRun*>(stateObjectForQml(
        js, [] { return &Providers::app().read<MobileAutoRun>(); }));
}

void MobileAutoRun::attach(TreeProvider* treeProvider, Counter* counter) {
    // Without this, a second attach would leave the earlier objects' notifications connected.
    detach();
    treeProvider_ = treeProvider;
    counter_ = counter;
    treeConnection_ = connect(treeProvider, &TreeProvider::changed, this,
                              &MobileAutoRun::_onTreeChanged);
    counterConnection_ = connect(counter, &Counter::changed, this,
                                 &MobileAutoRun::_onCounterChanged);
}

void MobileAutoRun::detach() {
    disconnect(treeConnection_);
    disconnect(counterConnection_);
    wait_.stop();
    retry_.stop();
    treeProvider_.clear();
    counter_.clear();
}

// Identifies a run's input as one JSON text, so two inputs compare as strings. Both pointers are
// used unchecked: callers test them first.
QString MobileAutoRun::_signature() const {
    json::Array items;
    items.push_back(counter_->start().toString(Qt::ISODateWithMs).toStdString());
    items.push_back(counter_->end().toString(Qt::ISODateWithMs).toStdString());
    items.push_back(counter_->initialCash().toStdString());
    items.push_back(counter_->atClose());
    items.push_back(counter_->slippage1bp());
    items.push_back(withoutPresentation(treeProvider_->tree()));
    return qs(json::encode(items));
}

// A matching signature alone is not enough: a run that ended with no results would otherwise count
// as done.
bool MobileAutoRun::_upToDate() const {
    return lastSignature_ == _signature() && (counter_->loading() || !counter_->otherData().empty());
}

bool MobileAutoRun::treeIsEmpty() const { return treeProvider_->tree().empty(); }

bool MobileAutoRun::failedBefore(const QString& signature) const {
    return failedSignature_ == signature;
}

std::optional<QDateTime> MobileAutoRun::nextRetryAt() const {
    if (!retry_.isActive()) return std::nullopt;
    return retryAt_;
}

void MobileAutoRun::forgetFailure() {
    retry_.stop();
    failedSignature_.reset();
    failures_ = 0;
}

void MobileAutoRun::noteFailure() {
    // Results on screen count as success here, even if the last run reported a failure.
    if (!counter_->otherData().empty() || counter_->lastFailure() == RunFailure::none) {
        forgetFailure();
        return;
    }
    if (failedSignature_ == lastSignature_) {
        ++failures_;
    } else {
        failedSignature_ = lastSignature_;
        failures_ = 1;
    }
    if (counter_->lastFailure() != RunFailure::transient) return;
    long long gap = kFirstRetryMs;
    // The first failure gives 700 ms, the second 1400, the third 2800; the eighth reaches 89600
    // and is cut to 60000 below.
    for (int i = 1; i < failures_ && gap < kLongestRetryMs; ++i)
        gap *= 2;
    gap = std::min<long long>(gap, kLongestRetryMs);
    // Counter adds its own 200 ms before the run starts.
    const int delay = static_cast<int>(gap) - (kFirstRetryMs - kWaitMs);
    retryAt_ = Scheduler::instance().now().addMSecs(gap);
    retry_.start(delay);
}

void MobileAutoRun::_onTreeChanged() {
    if (!treeProvider_ || !counter_ || treeIsEmpty()) return;
    if (_upToDate()) {
        // Back to the tree whose results are shown (an undo): it ran, so it had no problems.
        if (!problems_.isEmpty()) {
            problems_.clear();
            emit changed();
        }
        return;
    }
    // The input of the failure on screen: a lasting one would fail again, a passing one has its
    // retry waiting.
    if (failedBefore(_signature())) return;
    wait_.stop();
    retry_.stop();
    if (treeProvider_->runNow()) {
        _run();
        return;
    }
    wait_.start(kWaitMs);
    emit changed();
}

void MobileAutoRun::markAutoRun() { autoRunMark_ = Scheduler::instance().now(); }

// The exchange empties the mark, so a second call returns false until another run is marked. A
// mark exactly 3000 ms old is already too old.
bool MobileAutoRun::_takeAutoRun() {
    const std::optional<QDateTime> marked = std::exchange(autoRunMark_, std::nullopt);
    return marked && marked->msecsTo(Scheduler::instance().now()) < 3000;
}

void MobileAutoRun::_onCounterChanged() {
    // Counter uses one signal for all its fields, so only a flip of the loading flag is acted on.
    if (!counter_ || counter_->loading() == lastLoading_) return;
    lastLoading_ = counter_->loading();
    if (lastLoading_) {
        // Taken again here because the input may have changed since the request, or the run may
        // have been started elsewhere.
        if (treeProvider_) lastSignature_ = _signature();
        retry_.stop();
    } else {
        // Must come before the queued run: _run then sees the failure just recorded and does not
        // repeat the same input, leaving that to the retry.
        noteFailure();
        if (queued_) {
            queued_ = false;
            _run();
        }
    }
    emit changed();
}

void MobileAutoRun::_run(bool force) {
    if (!treeProvider_ || !counter_ || treeIsEmpty()) return;
    if (counter_->loading()) {
        queued_ = true;
    } else {
        const QString signature = _signature();
        // Checked again because the tree may have returned to an earlier state during the wait.
        // Retries and runNow pass force to get past both tests.
        if (force || (!_upToDate() && !failedBefore(signature))) {
            problems_ = problemsOf(treeProvider_->tree());
            if (problems_.isEmpty()) {
                // Set before asking, since loading begins only later; while older results are
                // held, a further notification for this input then starts no second wait.
                lastSignature_ = signature;
                markAutoRun();
                counter_->_incrementCounter();
            }
        }
    }
    emit changed();
}

void MobileAutoRun::runNow() {
    guardQmlCall([&] {
        wait_.stop();
        forgetFailure();
        _run(true);
    });
}

} // namespace kestrow
