#pragma once

// The two conversations with the AI assistant: asking for a new or changed strategy (three
// attempts, each fed the problems of the one before) and asking a question about the open
// strategy and its latest back-test. Neither changes the live strategy.

#include "ai/outcome.h"
#include "ai_prompts.h"
#include "backtest_summary.h"
#include "json.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

using AttemptCallback = std::function<void(int attempt)>;

// `current` is a copy of the open strategy (an empty object outside change mode). The proposal
// is the first one without problems, else the third; the third unreadable reply is an AiError.
void askForStrategy(const json::Object& current, ai::AiMode mode, AttemptCallback onAttempt,
                    const std::string& request, ai::Then<ai::AiProposal> done);

// What a question is asked about: the live tree and the series of its latest back-test (absent
// before the first run), marked stale when the tree was edited after that run.
struct QuestionSubject {
    json::Object tree;
    std::optional<ai::BacktestSeries> results;
};

void askAboutStrategy(const QuestionSubject& subject, const std::string& question,
                      const std::vector<ai::AiTurn>& turns, ai::Then<ai::AiAnswer> done);

class Counter;
class TreeProvider;

// The open strategy and its latest results as the state objects hold them; no results while
// the run settings hold no figures.
QuestionSubject questionSubject(const TreeProvider& trees, const Counter& counter);

// The question about the open strategy, read from the app-wide state objects.
void askAboutStrategy(const std::string& question, const std::vector<ai::AiTurn>& turns,
                      ai::Then<ai::AiAnswer> done);

} // namespace kestrow
