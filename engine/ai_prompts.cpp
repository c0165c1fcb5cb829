/*
 * Writes the chat messages that ask a language model for a strategy or for an answer about one,
 * and reads the replies. A strategy request goes through buildMessages, then parseReply and
 * treeFromReply; a question goes through buildQuestionMessages and parseAnswer. The prompts
 * dictate the fence and the NAME, SUMMARY and ACTION lines that the parsers look for, so wording
 * and parser must change together. The parsers accept looser forms than the prompts ask for.
 * looksLikeQuestion tells typed questions from change requests by wording alone.
 */
#include "ai_prompts.h"

#include "strategy_tree.h"
#include "tembla.h"
#include "text.h"

#include <algorithm>

namespace kestrow::ai {

namespace {

// Part of both system prompts. It ends in a newline and line() adds another, which leaves a blank
// line after it.
const char* const kLanguageReference = R"(Tembla is a small Python-syntax language for portfolio strategies. A strategy is
one Strategy([...]) call holding a tree of blocks; every leaf is an Asset.

Blocks:
  Strategy([block, ...])                        the root; exactly one
  Asset("TICKER")                               hold one US-listed stock or ETF
  WeightEqual([block, ...])                     split money evenly between blocks
  WeightSpecified([Weight(60, block), Weight(40, block)])
                                                fixed percentages that add up to 100
  WeightInverseVolatility([block, ...], 20)     weight by inverse volatility over N days
  Group("Name", [block, ...])                   a named group, for readability
  If(lhs, comparator, rhs, [then blocks], Else([otherwise blocks]))
                                                comparator is gt, lt, gte or lte;
                                                rhs is an indicator or a fixed number;
                                                Else([]) holds cash
  Select("top", "N", SortBy("indicator-name", "DAYS", [Asset(...), ...]))
                                                hold the N assets ranked highest (or
                                                "bottom" for lowest) by the indicator

Indicators, written Name("TICKER", DAYS):
  CumulativeReturn          total return in % over DAYS
  MaxDrawdown               largest peak-to-trough drop in % over DAYS
  MovingAverage             simple moving average of the price
  ExponentialMovingAveragePrice
  CurrentPrice              today's price (DAYS is ignored; use 1)
  Volatility                standard deviation of the price
  StandardDeviationReturn   standard deviation of daily returns in %
  MovingAverageReturn       average daily return in % over DAYS
  RelativeStrength          RSI, 0 to 100
In SortBy use the hyphenated names: cumulative-return, max-drawdown,
moving-average-price, exponential-moving-average-price, current-price,
standard-deviation-price, standard-deviation-return, moving-average-return,
relative-strength-index.
Fixed numbers compared with a % indicator are percentages: 5 means 5%.
Use no other functions: anything else cannot be backtested.
)";

// parseReply depends on this form: it takes the code from the fence and looks for the two labels
// at the start of a line.
const char* const kAnswerForm = R"(Answer in exactly this form and nothing else:

```tembla
Strategy([
    ...
])
```
NAME: a short title for the strategy, at most 6 words
SUMMARY: two or three plain sentences on what the strategy does and why
)";

// The question prompt's rules, the ACTION form and the closing rule, one line each.
const char* const kQuestionRules[] = {
    R"(Answer the question directly, in plain English for someone who is not an expert: usually one to three short paragraphs, with "- " lines only where a list helps. No headings, no other markdown, no code.)",
    R"(Base claims about performance on the backtest results given below. If they do not contain what is needed, say so; never make up numbers. Say when you are giving a general opinion rather than something the results show. Past results do not predict future ones, and you do not give personal investment advice. The app ran the backtest itself; the user did not type these numbers, so call them "the backtest", never "the numbers you gave".)",
    R"(Whenever the answer suggests changing this strategy, or the user asks how to improve it, pick the one most useful change and end with one last line in exactly this form (it need not be proven, it is something to backtest). Leave the line out when the answer suggests no change:)",
    R"(ACTION: button text of at most 5 words | the full change request as a plain English sentence (never code), precise enough to carry out on its own)",
    R"(The app shows it as a button; the user sees the change before it is applied. Do not mention the button or this line in the answer. The change can only use the blocks and indicators listed above.)",
};

// Used for writing prompts; firstFencedBlock accepts other language words after the backticks, or
// none.
const char* const kOpeningFence = "```tembla";
const char* const kClosingFence = "```";

std::string trim(std::string_view s) { return std::string(text::trim(s)); }

// Changes ASCII letters alone, so the bytes of UTF-8 characters pass through and the locale plays
// no part.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An apostrophe is not a word character, so "why's" still counts as the word "why" in
// looksLikeQuestion.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void line(std::string& out, std::string_view text) {
    out += text;
    out += '\n';
}

void fenced(std::string& out, std::string_view code) {
    line(out, kOpeningFence);
    line(out, trim(code));
    line(out, kClosingFence);
}

// The leading comma and blank let the result follow a noun directly: the name Momentum gives `The
// strategy, "Momentum":`, and no name gives `The strategy:`.
std::string quotedName(const std::optional<std::string>& name) {
    return name ? ", \"" + *name + "\"" : std::string();
}

// The reply's lines without their newlines (and without a carriage return before one).
std::vector<std::string_view> splitLines(std::string_view text) {
    // The views point into `text`, which must outlive them. Empty text gives one empty line and a
    // final newline gives an empty last line, so joining the lines with newlines keeps the line
    // count, as parseAnswer needs.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        std::string_view l = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Matches `word` case-insensitively at `i`; moves past it.
bool takeWord(std::string_view s, std::size_t& i, std::string_view word) {
    // The subtraction is unsigned, so `i` must not be past the end of `s`. On a mismatch `i` stays
    // where it was.
    if (s.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lower(s[i + k]) != lower(word[k])) return false;
    i += word.size();
    return true;
}

void skipStars(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == '*') ++i;
}

// A "NAME: value" style line (optional blanks and asterisks around the word, any case): the
// text after the colon, or nullopt when the line is not such a line.
std::optional<std::string_view> fieldLine(std::string_view l, std::string_view word,
                                          bool anyWhitespace) {
    // NAME and SUMMARY lines use the wider whitespace test, ACTION lines just spaces and tabs.
    const auto blank = [&](char c) { return anyWhitespace ? text::isSpace(c) : c == ' ' || c == '\t'; };
    std::size_t i = 0;
    while (i < l.size() && blank(l[i])) ++i;
    // Asterisks are skipped on both sides of the word so that bold labels count: "**NAME**: Trend"
    // gives " Trend". The colon must come next, so "NAMES: Trend" is no NAME line.
    skipStars(l, i);
    if (!takeWord(l, i, word)) return std::nullopt;
    skipStars(l, i);
    while (i < l.size() && blank(l[i])) ++i;
    if (i >= l.size() || l[i] != ':') return std::nullopt;
    return l.substr(i + 1);
}

// The first line of the field, anywhere in the reply; a line with nothing after its colon is no
// such line, while one with only blanks there gives an absent value.
std::optional<std::string> fieldValue(std::string_view reply, std::string_view word) {
    for (const std::string_view l : splitLines(reply)) {
        const auto rest = fieldLine(l, word, true);
        if (!rest || rest->empty()) continue;
        std::string value = trim(*rest);
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// The first fenced block whose opening is three backticks, letters, blanks and a newline: the
// text up to the next three backticks.
std::optional<std::string_view> firstFencedBlock(std::string_view reply) {
    for (std::size_t p = reply.find("```"); p != std::string_view::npos; p = reply.find("```", p + 1)) {
        std::size_t i = p + 3;
        while (i < reply.size() && ((reply[i] >= 'a' && reply[i] <= 'z') || (reply[i] >= 'A' && reply[i] <= 'Z')))
            ++i;
        // The code starts after the last newline of this whitespace run, not the first: blank
        // lines under the fence are dropped while the first code line keeps its indentation.
        std::size_t k = i;
        std::size_t lastNewline = std::string_view::npos;
        while (k < reply.size() && text::isSpace(reply[k])) {
            if (reply[k] == '\n') lastNewline = k;
            ++k;
        }
        // Without a newline these are backticks within a sentence, such as "```x```", and the
        // search goes on.
        if (lastNewline == std::string_view::npos) continue;
        const std::size_t close = reply.find("```", lastNewline + 1);
        // A reply cut off before its closing fence yields no block here, but parseReply can still
        // find a complete call with bracketScan.
        if (close == std::string_view::npos) continue;
        return reply.substr(lastNewline + 1, close - lastNewline - 1);
    }
    return std::nullopt;
}

// Finds a call outside any usable fence by counting round brackets from the first "Strategy(". In
// `Strategy([Asset("SPY")])` the depth goes 1, 2, 1, and the last bracket, met at depth 1, ends
// the result. A call that never closes gives nullopt.
std::optional<std::string_view> bracketScan(std::string_view reply) {
    const std::size_t start = reply.find("Strategy(");
    if (start == std::string_view::npos) return std::nullopt;
    int depth = 0;
    for (std::size_t i = start; i < reply.size(); ++i) {
        if (reply[i] == '(') {
            ++depth;
        } else if (reply[i] == ')') {
            if (depth == 1) return reply.substr(start, i - start + 1);
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> actionRest(std::string_view l) {
    return fieldLine(l, "ACTION", false);
}

// The search resumes at the place of the erasure, so longer runs shrink too: removing "**" from
// "*****" leaves "*". `what` must not be empty, or the loop would never end.
std::string removeAll(std::string s, std::string_view what) {
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p))
        s.erase(p, what.size());
    return s;
}

// Empty pieces are kept and there is at least one piece: "a||b" gives "a", "" and "b". The pieces
// are copies because parseAnswer passes a temporary string that is gone after the call.
std::vector<std::string> splitAt(std::string_view s, char sep) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t p = s.find(sep, start);
        pieces.emplace_back(s.substr(start, p == std::string_view::npos ? p : p - start));
        if (p == std::string_view::npos) return pieces;
        start = p + 1;
    }
}

} // namespace

std::vector<AiMessage> buildMessages(const std::optional<std::string>& currentCode,
                                     const std::optional<std::string>& currentName,
                                     const std::string& example, AiMode mode,
                                     const std::string& request) {
    std::string system;
    line(system, "You design rule-based portfolio strategies for a backtesting app.");
    line(system, kLanguageReference);
    // An example of nothing but whitespace is left out together with its heading.
    if (!trim(example).empty()) {
        line(system, "An example strategy:");
        fenced(system, example);
    }
    line(system, kAnswerForm);

    std::string user;
    // Change mode without usable code falls back to asking for a new strategy, since there is
    // nothing to show the model.
    if (mode == AiMode::change && currentCode && !trim(*currentCode).empty()) {
        line(user, "Here is my current strategy" + quotedName(currentName) + ":");
        fenced(user, *currentCode);
        line(user, "Change it as follows, keeping everything I do not mention as it is:");
    } else {
        line(user, "Write a new strategy:");
    }
    line(user, trim(request));
    return {{"system", system}, {"user", user}};
}

AiReply parseReply(std::string_view reply) {
    std::optional<std::string_view> code;
    // Just the first fenced block is considered. If it holds something else, such as a shell
    // command, the whole reply is scanned instead, later blocks included.
    if (const auto block = firstFencedBlock(reply); block && block->find("Strategy(") != std::string_view::npos)
        code = block;
    else
        code = bracketScan(reply);
    // The error carries the full reply as its source text.
    if (!code) throw FormatError("the reply has no Strategy(...)", std::string(reply));
    // The fields are searched in the whole reply, so they may stand before or after the code. trim
    // copies the code, so the result does not depend on the reply's storage.
    return AiReply{trim(*code), fieldValue(reply, "NAME"), fieldValue(reply, "SUMMARY")};
}

json::Object treeFromReply(const AiReply& reply, const std::string& fallbackName,
                           const std::optional<std::string>& currentDescription,
                           const std::optional<std::string>& currentName) {
    json::Object tree = tembla::convertToJson(reply.code);
    // The loop variable is a copy of the handle, so this relies on a copied json::Object still
    // referring to the node inside `tree`.
    for (json::Object node : iterNodes(tree)) node.remove("editing");
    // An existing name wins over the reply's, so a changed strategy keeps its name. The
    // description goes the other way: a new summary replaces the current text, which would
    // otherwise describe the strategy before the change.
    tree.set("name", currentName ? *currentName : reply.name ? *reply.name : fallbackName);
    tree.set("description", reply.summary        ? *reply.summary
                            : currentDescription ? *currentDescription
                                                 : std::string());
    return tree;
}

std::vector<AiMessage> buildQuestionMessages(const std::string& currentCode,
                                             const std::optional<std::string>& currentName,
                                             const std::vector<AiTurn>& turns,
                                             const std::string& question,
                                             const std::optional<std::string>& resultsSummary) {
    std::string system;
    line(system, "You discuss and analyze rule-based portfolio strategies with the user of a backtesting app.");
    line(system, kLanguageReference);
    for (const char* rule : kQuestionRules) line(system, rule);
    line(system, "");
    line(system, "The strategy" + quotedName(currentName) + ":");
    // The code and results sit in the system message, so they are sent once however many turns
    // follow, and they describe the strategy as passed in now rather than as it was at earlier
    // turns.
    fenced(system, currentCode);
    line(system, "");
    line(system, resultsSummary ? trim(*resultsSummary)
                                : std::string("It has not been backtested yet, so there are no results."));

    // The order is system message, earlier turns from first to last, then the new question.
    // Earlier answers go back as their `text`, which parseAnswer has already cleared of ACTION
    // lines.
    std::vector<AiMessage> messages{{"system", system}};
    for (const AiTurn& turn : turns) {
        messages.push_back({"user", turn.question});
        messages.push_back({"assistant", turn.answer.text});
    }
    messages.push_back({"user", trim(question)});
    return messages;
}

// Works in passes: take out ACTION lines, remove bold marks, strip heading marks, then shorten
// runs of newlines. The last pass also closes the gaps that the first leaves.
AiAnswer parseAnswer(std::string_view reply) {
    AiAnswer answer;
    std::string normalized = std::string(reply);
    for (std::size_t p = normalized.find("\r\n"); p != std::string::npos; p = normalized.find("\r\n", p))
        normalized.replace(p, 2, "\n");

    std::string text;
    bool first = true;
    for (const std::string_view l : splitLines(normalized)) {
        // The newline is added before the line is tested, so an ACTION line leaves an empty line
        // behind for the later passes to collapse or trim.
        if (!first) text += '\n';
        first = false;
        const auto rest = actionRest(l);
        if (!rest) {
            text += l;
            continue;
        }
        const auto pieces = splitAt(removeAll(std::string(*rest), "**"), '|');
        // An ACTION line without a "|" gives no button, yet it stays out of the text shown.
        if (pieces.size() < 2) continue;
        std::string label = trim(pieces[0]);
        std::string request;
        // Further bars belong to the request and are put back: "Cap it | Hold 5 | not 10" gives
        // the label "Cap it" and the request "Hold 5 | not 10".
        for (std::size_t k = 1; k < pieces.size(); ++k) request += (k > 1 ? "|" : "") + pieces[k];
        request = trim(request);
        // Label and request are set together or not at all. With several complete ACTION lines the
        // last one wins; an incomplete one leaves the earlier pair alone.
        if (!label.empty() && !request.empty()) {
            answer.actionLabel = std::move(label);
            answer.actionRequest = std::move(request);
        }
    }

    // Bold marks must go before the heading pass, which expects "#" as the first character: "**#
    // Risk**" becomes "# Risk" and then "Risk".
    text = removeAll(std::move(text), "**");
    // Heading marks: one or more "#" and then blanks at the start of a line.
    std::string cleaned;
    first = true;
    for (const std::string_view l : splitLines(text)) {
        if (!first) cleaned += '\n';
        first = false;
        std::size_t i = 0;
        while (i < l.size() && l[i] == '#') ++i;
        std::size_t j = i;
        while (j < l.size() && (l[j] == ' ' || l[j] == '\t')) ++j;
        // The blank after the marks is required, so "## Risk" becomes "Risk" while "#1 holding"
        // stays whole.
        cleaned += (i > 0 && j > i) ? l.substr(j) : l;
    }
    std::string collapsed;
    for (std::size_t i = 0; i < cleaned.size();) {
        if (cleaned[i] != '\n') {
            collapsed += cleaned[i++];
            continue;
        }
        std::size_t run = 0;
        while (i < cleaned.size() && cleaned[i] == '\n') ++run, ++i;
        // Three or more newlines become two, which is one blank line. An ACTION line with a blank
        // line on either side leaves four in a row, and they end up as two.
        collapsed.append(run >= 3 ? 2 : run, '\n');
    }
    answer.text = trim(collapsed);
    return answer;
}

// Checks for a politely worded order first, because "Can you add bonds?" ends in a question mark
// but asks for a change. After that a final question mark decides, and then the opening word.
// Empty text is no question.
bool looksLikeQuestion(std::string_view typed) {
    const std::string text = text::lowerAscii(trim(typed));
    // Matches at `i` up to a word boundary, so "use" does not match "used", and moves `i` past the
    // word. `i` must not exceed the text's length, or compare throws.
    const auto wordAt = [&](std::size_t& i, std::initializer_list<std::string_view> words) {
        for (const std::string_view w : words) {
            if (text.compare(i, w.size(), w) == 0 &&
                (i + w.size() == text.size() || !isWordChar(text[i + w.size()]))) {
                i += w.size();
                return true;
            }
        }
        return false;
    };
    const auto blanks = [&](std::size_t& i) {
        const std::size_t start = i;
        while (i < text.size() && text::isSpace(text[i])) ++i;
        return i > start;
    };

    std::size_t i = 0;
    if (wordAt(i, {"please", "can", "could", "would", "will"}) && blanks(i)) {
        // `j` is a trial position: wordAt moves it even when no blank follows, so `i` takes it
        // over after both tests pass. "could you please swap" thus steps over "you" and then
        // "please" before the verb test.
        std::size_t j = i;
        if (wordAt(j, {"you", "we"}) && blanks(j)) i = j;
        j = i;
        if (wordAt(j, {"please"}) && blanks(j)) i = j;
        // A verb outside this list falls through to the tests below: "can you explain this?"
        // counts as a question through its question mark.
        if (wordAt(i, {"add", "change", "replace", "swap", "remove", "use", "make", "hold",
                       "switch", "increase", "decrease", "reduce", "raise", "lower", "set", "buy",
                       "sell", "put", "move", "turn", "rewrite", "simplify", "delete", "drop",
                       "include", "limit"}))
            return false;
    }
    if (!text.empty() && text.back() == '?') return true;
    // The polite-opener test may have moved `i`, so the opening word is looked up from the start
    // again.
    i = 0;
    // These openers count without a question mark, as in "explain the drawdown". The two-word
    // entries need exactly one space between their words.
    return wordAt(i, {"why", "what", "what's", "how", "which", "explain", "compare", "analyze",
                      "analyse", "discuss", "evaluate", "review", "critique", "tell me",
                      "should i"});
}

} // namespace kestrow::ai
