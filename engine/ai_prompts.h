#pragma once

// What the system says to the AI assistant and how it reads the replies. The prompt texts are
// the protocol: the reply forms read here are the ones the prompts ask for. Replies are only
// read, never executed.

#include "json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::ai {

enum class AiMode { create, change, ask };

struct AiMessage {
    std::string role; // "system", "user" or "assistant"
    std::string content;
    bool operator==(const AiMessage&) const = default;
};

struct AiReply {
    std::string code; // the Tembla text, trimmed
    std::optional<std::string> name;
    std::optional<std::string> summary;
};

struct AiProposal {
    json::Object tree;
    std::string code;
    std::vector<std::string> problems; // empty when the strategy can be back-tested
};

struct AiAnswer {
    std::string text;
    std::optional<std::string> actionLabel;
    std::optional<std::string> actionRequest;
};

struct AiTurn {
    std::string question;
    AiAnswer answer;
};

// System then user message for writing (create) or changing (change) a strategy. `currentCode`
// is the open strategy printed as Tembla; `example` the example-strategy file's content.
std::vector<AiMessage> buildMessages(const std::optional<std::string>& currentCode,
                                     const std::optional<std::string>& currentName,
                                     const std::string& example, AiMode mode,
                                     const std::string& request);

// The Tembla code with the NAME and SUMMARY lines; FormatError "the reply has no Strategy(...)"
// when there is no code.
AiReply parseReply(std::string_view reply);

// Reads the code (Tembla reading errors pass through), drops the "editing" marks and names and
// describes the root: the current name, else the reply's NAME, else the fallback; the reply's
// SUMMARY, else the current description, else "".
json::Object treeFromReply(const AiReply& reply, const std::string& fallbackName,
                           const std::optional<std::string>& currentDescription,
                           const std::optional<std::string>& currentName);

// One system message, each earlier turn as a user and an assistant message, then the question.
std::vector<AiMessage> buildQuestionMessages(const std::string& currentCode,
                                             const std::optional<std::string>& currentName,
                                             const std::vector<AiTurn>& turns,
                                             const std::string& question,
                                             const std::optional<std::string>& resultsSummary);

// The cleaned answer and the last valid ACTION line's label and request; never fails.
AiAnswer parseAnswer(std::string_view reply);

// Whether a typed text reads as a question rather than a change request.
bool looksLikeQuestion(std::string_view text);

} // namespace kestrow::ai
