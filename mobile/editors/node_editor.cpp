/*
 * Backs the editor sheet for one block of the strategy tree with a draft that is changed freely
 * and written back only on apply. The constructor splits the block into its own keys, its child
 * blocks and one share per child; the setters change these and signal, and the getters derive
 * texts, indexes and defaults from them on demand. The child and share lists run in parallel, so
 * an index in one is valid in the other. Applying hands the undo store a pair of closures that
 * write the new or the former state, then notifies the tree and announces that editing is
 * finished.
 */
#include "node_editor.h"

#include "state/providers.h"
#include "studio/block_edits.h"
#include "common/block_look.h"
#include "condition_timeline.h"
#include "navigation/navigation_service.h"
#include "numbers.h"
#include "navigation/prompts.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "tables/all_symbols.h"
#include "tables/func_list.h"
#include "tembla.h"
#include "text.h"
#include "ticker_search.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace kestrow {

using json::Object;
using json::Value;

namespace {

// Each of these is read through shownDays, so a key the block lacks still gets a number to show.
constexpr std::array<std::string_view, 4> kDaysKeys = {"window-days", "sort-by-window-days",
                                                       "lhs-window-days", "rhs-window-days"};
constexpr std::array<std::string_view, 2> kTickerKeys = {"lhs-val", "rhs-val"};
constexpr std::array<std::string_view, 3> kIndicatorKeys = {"lhs-fn", "rhs-fn", "sort-by-fn"};

QString qs(const std::string& text) { return QString::fromStdString(text); }

template <class T> T& state() { return Providers::app().read<T>(); }

// A key holds a value when it is there, not null and not the empty text.
bool holdsValue(const Object& object, std::string_view key) {
    const Value* value = object.find(key);
    return value && !value->isNull() && !(value->isString() && value->asString().empty());
}

// The text of a key, the empty text when it is missing or null.
std::string textAt(const Object& object, std::string_view key) {
    const Value* value = object.find(key);
    return value && !value->isNull() ? json::textOf(*value) : std::string();
}

// Tells a number from a ticker in "rhs-val", which holds either one depending on the kind of
// comparison.
bool isNumberText(const std::string& text) {
    return numbers::tryParsePlainDouble(text).has_value();
}

std::string stepOf(const Object& object) { return json::textOf(object, "step"); }

bool isWeighting(const std::string& step) {
    return step == "wt-cash-equal" || step == "wt-cash-specified" || step == "wt-inverse-vol";
}

// Reads "num" alone as the percentage, which fits the "den" of 100 that apply writes. No result
// means the caller falls back to an even share.
std::optional<double> shareOfWeight(const Object& child) {
    const Value weight = child.get("weight");
    if (!weight.isObject()) return std::nullopt;
    const Value* num = weight.asObject().find("num");
    if (!num) return std::nullopt;
    return numbers::tryParsePlainDouble(json::textOf(*num));
}

// Halves go away from zero, so 12.5 becomes 13. Texts, the total check and wholeShares all round
// through here and therefore agree.
long rounded(double value) { return std::lround(value); }

} // namespace

// Built once, on the first call, and then fixed. Indexes from indicatorTyped and indicatorIndex
// are positions in this list, and indicators hands it out in the same order, so none of them may
// sort or filter on its own.
const std::vector<std::pair<std::string, std::string>>& indicatorChoices() {
    static const std::vector<std::pair<std::string, std::string>> choices = [] {
        std::vector<std::pair<std::string, std::string>> list;
        for (const FuncEntry& entry : func_list()) {
            if (!tembla::supportedFns().contains(entry.key)) continue;
            std::string label = func_name(Value(entry.key));
            // A label equal to the key has no readable name of its own, so one is made from the
            // key: "some-fn" becomes "Some fn".
            if (label == entry.key) std::replace(label.begin(), label.end(), '-', ' ');
            if (!label.empty()) label[0] = text::upperAscii(label.substr(0, 1))[0];
            list.emplace_back(entry.key, label);
        }
        // Sorting comes after the first letter is raised, because the comparison is by character
        // code and would put lowercase labels after all others.
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        return list;
    }();
    return choices;
}

// Rounds shares to whole percents without losing the rounded total. Each share is cut down to its
// whole part, then the missing points go one each to the largest fractions. Three shares of 33.33…
// have the target 100 and whole parts adding up to 99, so the result is 34, 33, 33.
std::vector<long> wholeShares(const std::vector<double>& shares) {
    const long target = rounded(std::accumulate(shares.begin(), shares.end(), 0.0));
    std::vector<long> out;
    std::vector<double> rest;
    long floors = 0;
    for (const double share : shares) {
        // A hair above, so that 29.0 read back as 28.999… stays 29.
        const double whole = std::floor(share + 1e-9);
        out.push_back(static_cast<long>(whole));
        // The hair added above can lift the whole part past the share itself, which would leave a
        // tiny negative rest; it counts as zero.
        rest.push_back(std::max(0.0, share - whole));
        floors += static_cast<long>(whole);
    }
    std::vector<std::size_t> order(shares.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so among equal fractions the earlier child gets the point and the same shares always
    // give the same result.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rest[a] > rest[b]; });
    for (std::size_t i = 0; target - floors > 0 && i < order.size(); ++i, ++floors)
        ++out[order[i]];
    return out;
}

NodeEditorDraft::NodeEditorDraft(json::Object node, QObject* parent)
    : QObject(parent), node_(std::move(node)),
      shares_({QByteArrayLiteral("name"), QByteArrayLiteral("share"), QByteArrayLiteral("percentText"),
               QByteArrayLiteral("remainderTip")}) {
    // Nested objects and arrays are copied deeply so that changes to the draft cannot reach the
    // open tree. The children stay out, as they are handled through kids_ and put back by apply.
    for (const auto& [key, value] : node_) {
        if (key == "children") continue;
        draft_.set(key, value.isObject() || value.isArray() ? json::deep_copy(value) : value);
    }
    const Value children = node_.get("children");
    // Entries that are not objects are skipped, so positions in kids_ count only the child blocks.
    if (children.isArray())
        for (const Value& child : children.asArray())
            if (child.isObject()) kids_.push_back(child.asObject());
    // The lower bound of 1 avoids a division by zero for a block without children. With four
    // children, one without a readable weight starts at 25.
    const double even = 100.0 / static_cast<double>(std::max<std::size_t>(kids_.size(), 1));
    for (const Object& kid : kids_) weights_.push_back(shareOfWeight(kid).value_or(even));

    name_ = qs(textAt(draft_, "name"));
    description_ = qs(textAt(draft_, "description"));
    // A branch that compares with another indicator holds a ticker there, which is no value to
    // start the Value field with.
    const std::string rhs = textAt(draft_, "rhs-val");
    rhsValue_ = qs(fixedValue() || isNumberText(rhs) ? rhs : std::string());
    // Receives the stored node, not the draft, and has the draft as its parent, so it is deleted
    // along with it.
    if (stepOf(draft_) == "if-child")
        timeline_ = new ConditionTimeline(node_, state<Counter>(), this);
    // Filled once by hand because nothing has signalled yet. Since this connection is made first,
    // later listeners to changed find the rows already up to date.
    refreshShares();
    connect(this, &NodeEditorDraft::changed, this, &NodeEditorDraft::refreshShares);
}

QString NodeEditorDraft::title() const {
    const std::string step = stepOf(draft_);
    if (step == "root") return QStringLiteral("Strategy");
    if (step == "group") return QStringLiteral("Group");
    if (isWeighting(step)) return QStringLiteral("Weight (allocation)");
    if (step == "filter") return QStringLiteral("Filter");
    if (step == "if-child") return QStringLiteral("If/Else condition");
    return qs(step);
}

// Picks which form the sheet shows, where title only names the block. The three weighting steps
// share one form, so switching between them keeps it; an unknown step gives "none" while the title
// shows the raw step.
QString NodeEditorDraft::form() const {
    const std::string step = stepOf(draft_);
    if (step == "root" || step == "group" || step == "filter") return qs(step);
    if (isWeighting(step)) return QStringLiteral("weight");
    if (step == "if-child") return QStringLiteral("condition");
    return QStringLiteral("none");
}

QString NodeEditorDraft::step() const { return qs(stepOf(draft_)); }

// The text is kept beside the draft and trimmed only in apply, so spaces survive while typing.
// Returning on equal text stops a bound field from setting off signals in a circle.
void NodeEditorDraft::setName(const QString& text) {
    if (text == name_) return;
    name_ = text;
    emit changed();
}

void NodeEditorDraft::setDescription(const QString& text) {
    if (text == description_) return;
    description_ = text;
    emit changed();
}

// Kept apart from "rhs-val" so that the typed number survives a switch to comparing with an
// indicator and back.
void NodeEditorDraft::setRhsValue(const QString& text) {
    if (text == rhsValue_) return;
    rhsValue_ = text;
    emit changed();
}

QVariantMap NodeEditorDraft::values() const {
    QVariantMap map;
    // Booleans keep their type because as text "false" would count as true in a QML condition.
    for (const auto& [key, value] : draft_)
        map.insert(qs(key), value.isBool() ? QVariant(value.asBool()) : QVariant(qs(json::textOf(value))));
    return map;
}

// Finds the first label that begins with the typed text, ignoring ASCII case, or -1. Empty input
// needs its own exit because every label starts with the empty text.
int typedMatch(const std::vector<std::string>& labels, const std::string& typed) {
    if (typed.empty()) return -1;
    const std::string wanted = text::lowerAscii(typed);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (text::lowerAscii(labels[i]).starts_with(wanted)) return static_cast<int>(i);
    return -1;
}

int NodeEditorDraft::indicatorTyped(const QString& typed) const {
    std::vector<std::string> labels;
    for (const auto& [key, label] : indicatorChoices()) labels.push_back(label);
    return typedMatch(labels, typed.toStdString());
}

QVariantList NodeEditorDraft::indicators() const {
    QVariantList list;
    for (const auto& [key, label] : indicatorChoices())
        list.append(QVariantMap{{QStringLiteral("key"), qs(key)}, {QStringLiteral("label"), qs(label)}});
    return list;
}

// A missing, empty or non-integer value shows as 20. The fallback is not written to the draft;
// that happens only when the user changes the days.
int NodeEditorDraft::shownDays(const std::string& key) const {
    const std::optional<std::int64_t> count = numbers::tryParseInt(textAt(draft_, key));
    return count ? static_cast<int>(*count) : 20;
}

QVariantMap NodeEditorDraft::days() const {
    QVariantMap map;
    for (const std::string_view key : kDaysKeys) map.insert(qs(std::string(key)), shownDays(std::string(key)));
    return map;
}

QVariantMap NodeEditorDraft::dayTexts() const {
    QVariantMap map;
    for (const std::string_view key : kDaysKeys) {
        const int n = shownDays(std::string(key));
        map.insert(qs(std::string(key)), QString::number(n) + (n == 1 ? QStringLiteral(" day") : QStringLiteral(" days")));
    }
    return map;
}

// Sorts a ticker into three states: not chosen (empty or "+"), known, or chosen but absent from
// the symbol table. The last two flags are both false when nothing is chosen, so an empty field is
// not reported as unknown.
QVariantMap NodeEditorDraft::tickerRow(const std::string& key) const {
    const std::string ticker = textAt(draft_, key);
    const std::string upper = text::upperAscii(ticker);
    const bool chosen = !ticker.empty() && ticker != "+";
    const std::optional<std::string_view> name = All_symbols().nameFor(upper);
    const bool known = chosen && name.has_value();
    QVariantMap row;
    row.insert(QStringLiteral("known"), known);
    row.insert(QStringLiteral("unknown"), chosen && !known);
    row.insert(QStringLiteral("text"), known ? qs(upper + " · " + std::string(*name))
                                             : QStringLiteral("Choose a ticker"));
    row.insert(QStringLiteral("colour"),
               known ? state<Counter>().color_for_symbol(qs(text::lowerAscii(ticker))) : QColor());
    return row;
}

QVariantMap NodeEditorDraft::tickers() const {
    QVariantMap map;
    for (const std::string_view key : kTickerKeys) map.insert(qs(std::string(key)), tickerRow(std::string(key)));
    return map;
}

QVariantMap NodeEditorDraft::indicatorIndex() const {
    QVariantMap map;
    const auto& choices = indicatorChoices();
    for (const std::string_view key : kIndicatorKeys) {
        const Value* value = draft_.find(key);
        // Stays at -1 when the key is missing, is not text or names a function outside the offered
        // list.
        int index = -1;
        for (std::size_t i = 0; value && value->isString() && i < choices.size(); ++i)
            if (choices[i].first == value->asString()) index = static_cast<int>(i);
        map.insert(qs(std::string(key)), index);
    }
    return map;
}

// The default is for display only; a draft without the key is applied without it.
QString NodeEditorDraft::comparator() const {
    return draft_.contains("comparator") ? qs(json::textOf(draft_, "comparator"))
                                         : QStringLiteral("gt");
}

// Only a branch that says true compares with a fixed value: the back-test reads a missing key
// as another indicator, and the editor shows what will be tested.
bool NodeEditorDraft::fixedValue() const { return draft_.get("rhs-fixed-value?").isTrue(); }

QString NodeEditorDraft::valueSuffix() const {
    const FuncEntry* entry = funcEntry(textAt(draft_, "lhs-fn"));
    return entry && entry->suffix ? qs(*entry->suffix) : QString();
}

QString NodeEditorDraft::weightLine() const {
    const std::string step = stepOf(draft_);
    if (step == "wt-cash-specified")
        return QStringLiteral("Set each block’s share. Shares should add up to 100%.");
    if (step == "wt-inverse-vol")
        return QStringLiteral("Calmer blocks get more money, judged by their volatility over a window.");
    return QStringLiteral("Money is split evenly between all %1 blocks.").arg(kids_.size());
}

double NodeEditorDraft::total() const { return std::accumulate(weights_.begin(), weights_.end(), 0.0); }

// Rebuilds the row of every child, since changing one share alters the remainder offered to all
// the others. The child's index serves as the row key and stays the same while shares change.
void NodeEditorDraft::refreshShares() {
    QList<KeyedListModel::Row> rows;
    const double sum = total();
    for (std::size_t i = 0; i < kids_.size(); ++i) {
        const double share = weights_[i];
        // What this child would need to bring the total to 100. With shares 30, 50 and 10 the
        // first child's remainder is 100 - 60 = 40; if the others already exceed 100 it is 0.
        const double remainder = std::clamp(100 - (sum - share), 0.0, 100.0);
        // Only the title is used here, so the colour callback can return a constant.
        const BlockLook look = _blockLook(_shownBlock(kids_[i]), [](const std::string&) { return 0u; });
        rows.append({QString::number(i),
                     {{QStringLiteral("name"), qs(look.title)},
                      {QStringLiteral("share"), std::clamp(share, 0.0, 100.0)},
                      {QStringLiteral("percentText"), QStringLiteral("%1%").arg(rounded(share))},
                      {QStringLiteral("remainderTip"),
                       QStringLiteral("Assign the remainder (%1%)").arg(rounded(remainder))}}});
    }
    shares_.setRows(rows);
}

QString NodeEditorDraft::totalText() const { return QStringLiteral("Total %1%").arg(rounded(total())); }

// Compares the rounded total, so 99.6 passes; wholeShares rounds its target the same way and then
// hands out exactly 100.
bool NodeEditorDraft::totalIsHundred() const { return rounded(total()) == 100; }

QString NodeEditorDraft::filterLine() const {
    return QStringLiteral("Sort the %1 assets inside by an indicator, then keep the best or worst few.")
        .arg(kids_.size());
}

QString NodeEditorDraft::selectFn() const {
    return draft_.contains("select-fn") ? qs(json::textOf(draft_, "select-fn")) : QStringLiteral("top");
}

int NodeEditorDraft::holdValue() const {
    const std::optional<std::int64_t> count = numbers::tryParseInt(textAt(draft_, "select-n"));
    return count ? static_cast<int>(*count) : 1;
}

QString NodeEditorDraft::holdText() const {
    return QStringLiteral("Hold %1 of %2").arg(holdValue()).arg(kids_.size());
}

// Includes the current value so that the maximum never lies below it, even when the block holds
// more than it has children: "select-n" of 5 with three children gives 5.
int NodeEditorDraft::holdMax() const {
    return std::max({holdValue(), 2, static_cast<int>(kids_.size())});
}

// Emits on every call, also for an equal value. Code that changes several keys writes the earlier
// ones straight to draft_ and signals once at the end.
void NodeEditorDraft::set(const std::string& key, json::Value value) {
    draft_.set(key, std::move(value));
    emit changed();
}

void NodeEditorDraft::setValue(const QString& key, const QString& value) {
    guardQmlCall([&] { set(key.toStdString(), value.toStdString()); });
}

// Steps from the shown value, so a missing key and a delta of 1 store "21". Going down stops at 1:
// from 3 a delta of -5 stores "1", and at 1 nothing is written or signalled.
void NodeEditorDraft::stepDays(const QString& key, int delta) {
    guardQmlCall([&] {
        const int count = shownDays(key.toStdString());
        const int next = count + delta;
        if (delta < 0 && count <= 1) return;
        set(key.toStdString(), std::to_string(std::max(next, 1)));
    });
}

void NodeEditorDraft::askDays(const QString& key, const QString& label) {
    guardQmlCall([&] {
        // The answer may arrive after the sheet has closed and the draft is deleted; the pointer
        // is then null and the answer is dropped. pickTicker guards its callback the same way.
        QPointer<NodeEditorDraft> self(this);
        promptMobile(
            label, QStringLiteral("Days"),
            [self, key](const std::optional<QString>& answer) {
                if (self) self->answerDays(key, answer);
            },
            QString::number(shownDays(key.toStdString())));
    });
}

// A missing answer, text that is no integer, zero and negative numbers all leave the draft as it
// was. " 30 " is trimmed and stored as "30".
void NodeEditorDraft::answerDays(const QString& key, const std::optional<QString>& answer) {
    if (!answer) return;
    const std::optional<std::int64_t> count = numbers::tryParseInt(answer->trimmed().toStdString());
    if (!count || *count <= 0) return;
    set(key.toStdString(), std::to_string(*count));
}

void NodeEditorDraft::pickTicker(const QString& key) {
    guardQmlCall([&] {
        QPointer<NodeEditorDraft> self(this);
        NavigationService::instance().pick(kTickerSearchPage, {}, [self, key](const QVariant& picked) {
            if (!self) return;
            const QString ticker = picked.toString();
            // An empty pick keeps the former ticker, yet pickFinished follows in both cases, so
            // whoever waits for it is not left waiting.
            if (!ticker.isEmpty()) self->set(key.toStdString(), ticker.toStdString());
            emit self->pickFinished();
        });
    });
}

// Switches the right side between a number and an indicator. Turning the number on overwrites
// "rhs-val" with the typed text; turning it off must leave a full indicator behind, so gaps are
// filled from the left side.
void NodeEditorDraft::setFixedValue(bool fixed) {
    guardQmlCall([&] {
        if (fixed) {
            draft_.set("rhs-fixed-value?", true);
            set("rhs-val", rhsValue_.toStdString());
            return;
        }
        draft_.set("rhs-fixed-value?", false);
        // Only empty fields are filled, so a function or window chosen earlier for the right side
        // is kept.
        if (!holdsValue(draft_, "rhs-fn") && draft_.contains("lhs-fn"))
            draft_.set("rhs-fn", draft_.get("lhs-fn"));
        if (!holdsValue(draft_, "rhs-window-days"))
            draft_.set("rhs-window-days", holdsValue(draft_, "lhs-window-days")
                                              ? draft_.get("lhs-window-days")
                                              : Value("20"));
        // A number left over from the fixed value is no ticker: "30" gives way to the left side's
        // ticker, while "SPY" stays.
        const std::string rhs = textAt(draft_, "rhs-val");
        if ((rhs.empty() || isNumberText(rhs)) && draft_.contains("lhs-val"))
            draft_.set("rhs-val", draft_.get("lhs-val"));
        emit changed();
    });
}

// Changes the draft's step but not the shares, so trying another weighting and coming back loses
// no entered percentages. Inverse volatility needs a window, hence the 20 when none is set.
void NodeEditorDraft::setWeightKind(const QString& step) {
    guardQmlCall([&] {
        draft_.set("step", step.toStdString());
        if (step == QLatin1String("wt-inverse-vol") && !holdsValue(draft_, "window-days"))
            draft_.set("window-days", "20");
        emit changed();
    });
}

// The other shares are left alone, so the total may drift from 100 until the user corrects it.
void NodeEditorDraft::setShare(int child, double share) {
    if (child < 0 || child >= static_cast<int>(weights_.size())) return;
    weights_[static_cast<std::size_t>(child)] = share;
    emit changed();
}

void NodeEditorDraft::assignRemainder(int child) {
    if (child < 0 || child >= static_cast<int>(weights_.size())) return;
    double& share = weights_[static_cast<std::size_t>(child)];
    // The total still includes this child's old share, so that is taken out first. For 20, 30 and
    // 10 the last child becomes 100 - (60 - 10) = 50.
    share = std::clamp(100 - (total() - share), 0.0, 100.0);
    emit changed();
}

void NodeEditorDraft::splitEvenly() {
    if (weights_.empty()) return;
    std::fill(weights_.begin(), weights_.end(), 100.0 / static_cast<double>(weights_.size()));
    emit changed();
}

void NodeEditorDraft::setHold(double value) {
    guardQmlCall([&] { set("select-n", std::to_string(rounded(value))); });
}

// Collects the complete state before and after the edit, then passes both to the undo store as one
// action, so a single undo reverts the block's keys and all child weights together.
void NodeEditorDraft::apply() {
    guardQmlCall([&] {
        Object after = draft_;
        const std::string step = stepOf(after);
        // Texts kept beside the draft are merged in here, each only for the steps that use it, so
        // other blocks do not gain a stray "name" or "description".
        if (step == "root" || step == "group") after.set("name", name_.trimmed().toStdString());
        if (step == "root") after.set("description", description_.trimmed().toStdString());
        // Skipped when comparing with an indicator, where "rhs-val" holds a ticker that the typed
        // number must not replace.
        if (step == "if-child" && after.get("rhs-fixed-value?").isTrue())
            after.set("rhs-val", rhsValue_.trimmed().toStdString());
        after.remove("editing");

        using Entries = std::vector<Object::Entry>;
        using Weights = std::vector<std::optional<Value>>;
        Entries beforeEntries;
        std::optional<std::size_t> childrenAt;
        for (const auto& entry : node_) {
            // Records how many other keys stand before "children", which is its index in a list
            // that leaves it out.
            if (entry.first == "children")
                childrenAt = beforeEntries.size();
            else
                beforeEntries.push_back(entry);
        }
        // No value means that the child had no "weight" key, so that undo removes the key again
        // instead of leaving an empty one.
        Weights beforeWeights;
        for (const Object& kid : kids_) {
            const Value* weight = kid.find("weight");
            beforeWeights.push_back(weight ? std::optional<Value>(*weight) : std::nullopt);
        }
        const Entries afterEntries = after.entries();
        Weights afterWeights = beforeWeights;
        // Other weightings leave the stored child weights as they were; only specified shares are
        // written. The rounded list has one entry per child, so its indexes fit afterWeights.
        if (step == "wt-cash-specified") {
            const std::vector<long> whole = wholeShares(weights_);
            for (std::size_t i = 0; i < whole.size(); ++i) {
                Object weight;
                weight.set("num", std::to_string(whole[i]));
                weight.set("den", 100);
                afterWeights[i] = Value(weight);
            }
        }

        // The block keeps its key order, "children" where it stood, so that undo gives back
        // the very tree that was there.
        const auto put = [node = node_, kids = kids_, childrenAt](const Entries& entries,
                                                                  const Weights& weights) {
            Object target = node;
            // Must be read before the clear below, which drops the child list from the block.
            const std::optional<Value> children =
                childrenAt ? std::optional<Value>(target.get("children")) : std::nullopt;
            target.clear();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                // With the keys "id", "step", "children", "name" the recorded index is 2, so the
                // children go in just before "name". If they stood last and no key was added, the
                // loop never reaches the index and the line after it appends them.
                if (children && i == *childrenAt) target.set("children", *children);
                target.set(entries[i].first, entries[i].second);
            }
            if (children && !target.contains("children")) target.set("children", *children);
            for (std::size_t i = 0; i < kids.size(); ++i) {
                Object kid = kids[i];
                if (weights[i])
                    kid.set("weight", *weights[i]);
                else
                    kid.remove("weight");
            }
        };
        state<Undo>().add_action({[put, afterEntries, afterWeights] { put(afterEntries, afterWeights); },
                                  [put, beforeEntries, beforeWeights] { put(beforeEntries, beforeWeights); }});
        // Comes after the action is handed over and before finished, so listeners to the tree are
        // told of the edit before the sheet learns that it is done.
        state<TreeProvider>().notifyListeners();
        emit finished();
    });
}

// Deletion waits for the event loop, so this may be called from a handler of the draft's own
// signals.
void NodeEditorDraft::dispose() { deleteLater(); }

// The navigation service is the parent, so the draft outlives this call and is not collected by
// the QML engine; it lives until dispose is called or the service itself is destroyed.
void openNodeEditor(const json::Object& node) {
    auto* draft = new NodeEditorDraft(node, &NavigationService::instance());
    NavigationService::instance().push(kNodeEditorSheet,
                                       {{QStringLiteral("draft"), QVariant::fromValue<QObject*>(draft)}});
}

} // namespace kestrow
