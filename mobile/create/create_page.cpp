/*
 * Turns the shared CreateSession into texts, figures and states for QML, and passes the page's
 * actions back to it. The model stores only the suggestions and the parts of the strategy's
 * sentence; the other getters read the session when called. One changed signal from the session
 * refreshes the parts and is then passed on, which makes QML read the properties again. Actions
 * run inside guardQmlCall, and their results come back through that same signal.
 */
#include "create_page.h"

#include "ai/create_session.h"
#include "format/en_us_format.h"
#include "navigation/navigation_service.h"
#include "editors/part_editor.h"
#include "reports/error_boundary.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "common/strategy_flows.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <array>
#include <cmath>
#include <utility>

namespace kestrow {

namespace {

// Pairs of chip label and full request. The index of a label in exampleLabels() is the index
// exampleRequest() takes, so the order serves both.
const std::array<std::pair<const char*, const char*>, 4> kExamples{{
    {"Big tech momentum, gold as a backup",
     "Hold the 3 best performing big tech stocks over the last 60 days, but hold gold when QQQ "
     "is below its 200-day average"},
    {"Coke vs Pepsi", "Hold whichever of KO and PEP has the better 5-day return"},
    {"Trend switch UPRO / IEF",
     "Hold UPRO when SPY is above its 100-day average price, otherwise hold IEF"},
    {"Calm clean energy", "Clean energy ETFs, weighted so the less volatile ones get more"},
}};

Providers& providers() {
    return Providers::app();
}

QString month(const QDateTime& time) {
    const QDate day = time.date();
    return QString::fromStdString(format::date({day.year(), day.month(), day.day()}, "MMM yyyy"));
}

QString money(double value) {
    return QString::fromStdString(format::currency(value));
}

} // namespace

QStringList readPrompts(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList prompts;
    QTextStream lines(&input);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        // Measured after trimming: a line of exactly 20 characters is dropped, one of 21 is kept.
        // Blank lines fall out by the same test.
        if (line.size() > 20) prompts << line;
    }
    return prompts;
}

MobileCreateModel::MobileCreateModel(QObject* parent)
    : QObject(parent), session_(providers().read<CreateSession>()), prompts_(readPrompts(kPromptsFile)) {
    connect(&session_, &CreateSession::changed, this, [this] {
        // Refreshed before the signal goes out, so that sentence() and the indexes QML passes to
        // editPart() refer to the same parts. Without a strategy the list is emptied.
        parts_ = session_.strategy() ? describeStrategy(*session_.strategy()) : std::vector<Part>{};
        emit changed();
    });
}

bool MobileCreateModel::busy() const { return session_.busy(); }

// The first attempt reads as writing; from the second on the text gives the attempt's number, as
// in "try 2".
QString MobileCreateModel::busyText() const {
    if (session_.attempt() >= 2)
        return QStringLiteral("Fixing it so it can be backtested (try %1)\u2026").arg(session_.attempt());
    return QStringLiteral("Writing the strategy\u2026");
}

QString MobileCreateModel::error() const { return session_.error(); }
bool MobileCreateModel::hasStrategy() const { return session_.hasStrategy(); }

QString MobileCreateModel::strategyName() const {
    if (!session_.strategy()) return {};
    const json::Value name = session_.strategy()->get("name");
    const QString text = name.isNull() ? QString() : QString::fromStdString(json::textOf(name));
    // A missing name and an empty one both end up here as empty text and show as "Untitled".
    return text.isEmpty() ? QStringLiteral("Untitled") : text;
}

QVariantList MobileCreateModel::sentence() const {
    QVariantList list;
    // One entry per part, plain text included, so that a position in this list is also the part's
    // index in parts_.
    for (const Part& part : parts_)
        list.append(QVariantMap{{QStringLiteral("text"), QString::fromStdString(part.text())},
                                {QStringLiteral("editable"), part.kind() != PartKind::text}});
    return list;
}

QString MobileCreateModel::problemsNote() const {
    return mayNotBacktestNote(session_.problems());
}

// The order of the tests decides. A first run shows "running"; a rerun over an existing result
// stays on "result", with rerunning() telling the difference. An error is tested before the
// result, so a failed rerun shows "failed" even while an older result is still held.
QString MobileCreateModel::backtestState() const {
    if (session_.running() && !session_.latestBacktest()) return QStringLiteral("running");
    if (!session_.backtestError().isEmpty()) return QStringLiteral("failed");
    if (!session_.latestBacktest()) return QStringLiteral("none");
    return QStringLiteral("result");
}

QString MobileCreateModel::failedText() const {
    // The prefix is there even when the error is empty, so this text is meaningful only in the
    // "failed" state.
    return QStringLiteral("The backtest failed: ") + session_.backtestError();
}

bool MobileCreateModel::rerunning() const { return session_.running(); }

QString MobileCreateModel::periodText() const {
    const auto& run = session_.latestBacktest();
    if (!run) return {};
    return QStringLiteral("Backtest \u00B7 ") + month(run->start) + QStringLiteral(" \u2013 ") +
           month(run->end);
}

QString MobileCreateModel::growthText() const {
    const auto& run = session_.latestBacktest();
    if (!run || run->values.isEmpty()) return {};
    // The left amount is the constant 10000, not the first of the run's values, so it has to agree
    // with the capital the run starts from.
    return money(10000) + QStringLiteral(" \u2192 ") + money(run->values.last());
}

QList<double> MobileCreateModel::values() const {
    const auto& run = session_.latestBacktest();
    return run ? run->values : QList<double>{};
}

QString MobileCreateModel::annualText() const {
    const auto& run = session_.latestBacktest();
    return run ? QString::fromStdString(format::signedPercent(run->annualReturn)) : QString();
}

bool MobileCreateModel::gain() const {
    const auto& run = session_.latestBacktest();
    // No result counts as a gain, and so does a return of exactly 0; only a negative return gives
    // false.
    return !run || run->annualReturn >= 0;
}

QString MobileCreateModel::sharpeText() const {
    const auto& run = session_.latestBacktest();
    return run ? QString::number(run->sharpe, 'f', 2) : QString();
}

QString MobileCreateModel::drawdownText() const {
    const auto& run = session_.latestBacktest();
    if (!run) return {};
    // The sign is written by hand and the figure made absolute, so a stored 12.34 and a stored
    // -12.34 both read "−12.3%".
    return QStringLiteral("\u2212") + QString::number(std::fabs(run->drawdown), 'f', 1) +
           QLatin1Char('%');
}

QString MobileCreateModel::saveLabel() const {
    if (session_.savedPath().isEmpty()) return QStringLiteral("Save to library");
    return session_.dirty() ? QStringLiteral("Save changes") : QStringLiteral("Saved");
}

bool MobileCreateModel::canSave() const {
    // False in exactly the case where saveLabel() says "Saved": a path exists and nothing has
    // changed since. The two conditions must be changed together.
    return session_.savedPath().isEmpty() || session_.dirty();
}

QStringList MobileCreateModel::exampleLabels() const {
    QStringList labels;
    for (const auto& [label, request] : kExamples) labels << QString::fromUtf8(label);
    return labels;
}

QString MobileCreateModel::exampleRequest(int index) const {
    if (index < 0 || index >= static_cast<int>(kExamples.size())) return {};
    return QString::fromUtf8(kExamples[static_cast<std::size_t>(index)].second);
}

// bounded(n) gives 0 to n - 1, so the index is valid in both lists. The emptiness test comes first
// because there is no valid index into an empty list.
QString MobileCreateModel::surprise() const {
    if (!prompts_.isEmpty())
        return prompts_.at(QRandomGenerator::global()->bounded(static_cast<int>(prompts_.size())));
    return exampleRequest(QRandomGenerator::global()->bounded(static_cast<int>(kExamples.size())));
}

void MobileCreateModel::generate(const QString& text) {
    guardQmlCall([&] { session_.generate(text, providers().read<TreeProvider>()); });
}

void MobileCreateModel::editPart(int index) {
    guardQmlCall([&] {
        if (index < 0 || index >= static_cast<int>(parts_.size())) return;
        CreateSession* session = &session_;
        // A copy, because a change of the session rebuilds parts_ while the editor may still be
        // open. The callback also captures the session rather than this model, so it does not
        // depend on the page staying alive.
        const Part part = parts_[static_cast<std::size_t>(index)];
        showPartEditor(part, [session, part](const QString& typed) { return session->edit(part, typed); });
    });
}

void MobileCreateModel::save() {
    guardQmlCall([&] {
        session_.save(providers().read<TreeProvider>());
        // Reached only when save() returns; if it throws, the message is not shown.
        NavigationService::instance().showSnackBar(QStringLiteral("Saved to your library"), 4);
    });
}

void MobileCreateModel::openInStudio(QObject* screen) {
    guardQmlCall([&] {
        // Saved first because the studio opens a strategy by its path. The save therefore stands
        // even if the user then declines to discard the studio's unsaved edits.
        const QString path = session_.save(providers().read<TreeProvider>());
        mobileOpenStrategy(screen, path);
    });
}

} // namespace kestrow
