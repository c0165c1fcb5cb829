/*
 * Holds the AI conversations behind strategy writing and strategy questions, on top of
 * AiClient::complete. A strategy request keeps its state in one shared object and goes round a
 * loop: send, read the reply, check it, and send the problems back, until a proposal is free of
 * problems or the attempts run out. A question is a single round trip, with the open strategy and
 * a back-test summary in its messages. Errors met while preparing messages or reading replies are
 * passed to the done callback, not thrown at the caller.
 */
#include "ai/ai_flows.h"

#include "ai/ai_client.h"
#include "ai_strategy.h"
#include "tables/all_symbols.h"
#include "platform/console.h"
#include "errors.h"
#include "navigation/navigation_service.h"
#include "run/counter.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "store/readable_name.h"
#include "store/strategy_files.h"
#include "strategy_tree.h"
#include "tembla.h"
#include "text.h"

#include <QFile>

#include <memory>
#include <unordered_set>

namespace kestrow {

using ai::AiAnswer;
using ai::AiMessage;
using ai::AiMode;
using ai::AiProposal;
using ai::Outcome;

namespace {

// Counts whole completions and is separate from AiClient::kAttempts, which counts the sends of one
// HTTP request. At worst one request for a strategy means 3 x 3 = 9 sends, and each completion
// starts its own two-minute budget.
constexpr int kAttempts = 3;

std::string readExample() {
    // The path is relative, so it depends on the working directory. A file that cannot be opened
    // gives an empty example, and the request still goes out.
    QFile file(QStringLiteral("lib/core_strat.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// A missing key and a value that is not a string look the same to the caller.
std::optional<std::string> textAt(const json::Object& node, std::string_view key) {
    const json::Value* value = node.find(key);
    if (!value || !value->isString()) return std::nullopt;
    return value->asString();
}

// Every asset carries the directory's display name of its ticker as written, or the ticker.
void nameAssets(const json::Object& tree) {
    const SymbolDirectory& directory = All_symbols();
    // node is held by value, so the new name reaches the tree only if copies of a json::Object
    // refer to one shared object, which this loop relies on.
    for (json::Object node : tree_nodes(tree)) {
        if (json::textOf(node, "step") != "asset") continue;
        const std::string ticker = json::textOf(node.get("ticker"));
        const auto name = directory.nameFor(ticker);
        node.set("name", name ? std::string(*name) : ticker);
    }
}

// The conversation of one askForStrategy call; it lives until the last reply is read.
struct StrategyRequest {
    AiMode mode;
    json::Object current;
    AttemptCallback onAttempt;
    ai::Then<AiProposal> done;
    // Grows by two messages with each rejected reply, the reply itself and the complaint about it,
    // so the third attempt is sent with four more than the first.
    std::vector<AiMessage> conversation;
    int attempt = 0;
};

AiProposal readProposal(const StrategyRequest& request, const std::string& reply) {
    // Refused unread, like a strategy file of that size: not a format error to feed back.
    if (static_cast<qint64>(reply.size()) > kMaxStrategyFileBytes)
        throw AiError("The AI's answer is " +
                      fileSizeText(static_cast<qint64>(reply.size())).toStdString() +
                      ", too large for a strategy (at most " +
                      fileSizeText(kMaxStrategyFileBytes).toStdString() + ").");
    // A FormatError thrown from here on is fed back to the AI by sendAttempt; any other exception
    // ends the request.
    const ai::AiReply parsed = ai::parseReply(reply);
    const std::string fallback = generate_name().toStdString();
    const bool change = request.mode == AiMode::change;
    json::Object tree =
        ai::treeFromReply(parsed, fallback, change ? textAt(request.current, "description") : std::nullopt,
                          change ? textAt(request.current, "name") : std::nullopt);
    // The changed tree takes over the id of the open strategy. When that id is missing or null,
    // the tree stays as treeFromReply made it.
    if (change) {
        const json::Value* id = request.current.find("id");
        if (id && !id->isNull()) tree.set("id", *id);
    }
    nameAssets(tree);
    // The check comes last, so it sees the tree with its final id and asset names.
    return {tree, parsed.code, problemsWith(tree, All_symbols().keySet())};
}

void sendAttempt(std::shared_ptr<StrategyRequest> request) {
    // Raised before use, so onAttempt gets 1, 2 and 3.
    ++request->attempt;
    if (request->onAttempt) request->onAttempt(request->attempt);
    // The callback's copy of the shared pointer is what keeps the request alive while the
    // completion is under way.
    AiClient::complete(request->conversation, [request](Outcome<std::string> outcome) {
        if (!outcome.ok()) {
            request->done(Outcome<AiProposal>::failed(outcome.error()));
            return;
        }
        const std::string& reply = outcome.get();
        // Stored before it is read, because the complaint sent next speaks of "that strategy" and
        // needs the reply in front of it, even one that could not be parsed.
        request->conversation.push_back({"assistant", reply});
        // Reading is kept apart from handing the outcome over, so that only the reply's own
        // format errors are fed back.
        std::optional<AiProposal> proposal;
        std::string unreadable;
        try {
            proposal = readProposal(*request, reply);
        } catch (const FormatError& error) {
            unreadable = error.message();
        } catch (...) {
            request->done(Outcome<AiProposal>::current());
            return;
        }
        const bool last = request->attempt == kAttempts;
        // Problems found on attempt 1 or 2 lead to another round. On attempt 3 the proposal is
        // delivered with its problems still listed, so receivers must look at that list and not
        // take success to mean there are none.
        if (proposal && (proposal->problems.empty() || last)) {
            request->done(Outcome<AiProposal>::of(std::move(*proposal)));
            return;
        }
        if (!proposal && last) {
            request->done(Outcome<AiProposal>::failed(std::make_exception_ptr(AiError(
                "The AI did not write a strategy the app can read (" + unreadable + ")."))));
            return;
        }
        // Reached only on attempts 1 and 2. Two problems "a" and "b" are sent as "a; b", while an
        // unreadable reply becomes a single problem with the parser's message.
        const std::vector<std::string> problems =
            proposal ? proposal->problems
                     : std::vector<std::string>{"it does not parse: " + unreadable};
        request->conversation.push_back(
            {"user", "That strategy cannot be backtested: " + text::joined(problems, "; ") +
                         ". Fix it and answer again in the same form."});
        sendAttempt(request);
    });
}

} // namespace

void askForStrategy(const json::Object& current, AiMode mode, AttemptCallback onAttempt,
                    const std::string& request, ai::Then<AiProposal> done) {
    auto state = std::make_shared<StrategyRequest>();
    state->mode = mode;
    state->current = current;
    state->onAttempt = std::move(onAttempt);
    state->done = std::move(done);
    // A failure in here reaches done before askForStrategy returns. The first send stays outside
    // the block, so that it is not covered by this handler.
    try {
        std::optional<std::string> code;
        std::optional<std::string> name;
        // Only a change has a strategy to show the AI; otherwise code and name stay unset.
        if (mode == AiMode::change) {
            code = tembla::convertToTembla(current);
            name = textAt(current, "name");
        }
        state->conversation = ai::buildMessages(code, name, readExample(), mode, request);
    } catch (...) {
        state->done(Outcome<AiProposal>::current());
        return;
    }
    sendAttempt(std::move(state));
}

void askAboutStrategy(const QuestionSubject& subject, const std::string& question,
                      const std::vector<ai::AiTurn>& turns, ai::Then<AiAnswer> done) {
    std::vector<AiMessage> messages;
    try {
        const std::optional<std::string> summary =
            subject.results ? ai::backtestSummary(*subject.results) : std::nullopt;
        messages = ai::buildQuestionMessages(tembla::convertToTembla(subject.tree),
                                             textAt(subject.tree, "name"), turns, question,
                                             summary);
    } catch (...) {
        done(Outcome<AiAnswer>::current());
        return;
    }
    AiClient::complete(messages, [done = std::move(done)](Outcome<std::string> outcome) {
        if (!outcome.ok()) {
            done(Outcome<AiAnswer>::failed(outcome.error()));
            return;
        }
        AiAnswer answer = ai::parseAnswer(outcome.get());
        // Needed because a completion can succeed with an empty text when the reply has no usable
        // content.
        if (answer.text.empty()) {
            done(Outcome<AiAnswer>::failed(
                std::make_exception_ptr(AiError("OpenAI sent back an empty answer."))));
            return;
        }
        done(Outcome<AiAnswer>::of(std::move(answer)));
    });
}

QuestionSubject questionSubject(const TreeProvider& trees, const Counter& counter) {
    QuestionSubject subject{trees.tree(), std::nullopt};
    const json::Object& figures = counter.otherData();
    // Without figures the subject still carries the tree, so a question can be asked before the
    // first back-test.
    if (figures.empty()) return subject;
    // Drops the points' own dates. The days come from counter.dates() alone, so only its position
    // ties a value to a day.
    const auto values = [](const QList<ChartData>& points) {
        std::vector<double> out;
        out.reserve(points.size());
        for (const ChartData& point : points)
            out.push_back(point.value);
        return out;
    };
    const auto figure = [&figures](std::string_view key) -> std::optional<double> {
        const json::Value* value = figures.find(key);
        // A figure that is absent or null stays unset instead of turning into 0.
        if (!value || value->isNull()) return std::nullopt;
        return ensureDouble(*value);
    };
    ai::BacktestSeries series;
    for (const QDateTime& day : counter.dates())
        series.days.push_back(day.date().toString(Qt::ISODate).toStdString());
    series.totals = values(counter.totalValueSeries());
    series.spy = values(counter.spySeries());
    for (auto it = counter.tickerSeries().cbegin(); it != counter.tickerSeries().cend(); ++it)
        series.holdings.emplace_back(it.key().toStdString(), values(it.value()));
    series.annualizedReturnPercent = figure("annualizedreturn");
    series.sharpe = figure("sharpe");
    series.stale = trees.needsBacktest();
    subject.results = std::move(series);
    return subject;
}

void askAboutStrategy(const std::string& question, const std::vector<ai::AiTurn>& turns,
                      ai::Then<AiAnswer> done) {
    QuestionSubject subject;
    try {
        Providers& providers = Providers::app();
        subject = questionSubject(providers.read<TreeProvider>(), providers.read<Counter>());
    } catch (...) {
        done(Outcome<AiAnswer>::current());
        return;
    }
    // Outside the try because done is moved away here; the other overload reports its own failures
    // through it.
    askAboutStrategy(subject, question, turns, std::move(done));
}

} // namespace kestrow
