/*
 * Checks the text that goes to a language model and the text that comes back. The first tests
 * compare whole message lists, for writing, changing and asking about a strategy, with literal
 * strings or fixture files, so a moved blank or line break fails them. The middle tests feed
 * tables of replies and user texts to the parsers. The last ones turn a parsed reply into a
 * strategy tree and read the bundled example strategy, which ties the parser to the strategy
 * reader.
 */
#include "ai_prompts.h"

#include "strategy_tree.h"
#include "tembla.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kestrow;
using namespace kestrow::ai;

namespace {

// Binary mode keeps line endings as stored, since the prompts are compared byte for byte. A file
// that cannot be opened gives an empty string, which then shows up as a failed comparison and not
// as an error here.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KESTROW_SOURCE_DIR) + "/tests/fixtures/ai/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(AiPrompts, CreateAndChangeMessages) {
    // Blank lines around the text and an indent before its first line make the trimming at both
    // ends visible in the result.
    const std::string example = "\n  Strategy([\n    Asset(\"SPY\")\n])\n\n";
    const auto create = buildMessages(std::nullopt, std::nullopt, example, AiMode::create, "  Buy tech  \n");
    // Stops here on a wrong count, because the next checks index both messages.
    ASSERT_EQ(create.size(), 2u);
    EXPECT_EQ(create[0].role, "system");
    EXPECT_EQ(create[1], (AiMessage{"user", "Write a new strategy:\nBuy tech\n"}));
    // The example is trimmed as a whole, so its first line loses its indent.
    std::string wantSystem = fixture("create_system.txt");
    EXPECT_EQ(create[0].content, wantSystem);

    // The code already ends in a newline and the wanted text has one newline before the closing
    // fence, so a second one would fail.
    const auto change = buildMessages(std::string("Strategy([Asset(\"QQQ\")])\n"), std::string("Tech"), "",
                                      AiMode::change, "add gold");
    EXPECT_EQ(change[1].content, "Here is my current strategy, \"Tech\":\n```tembla\nStrategy([Asset(\"QQQ\")])\n"
                                 "```\nChange it as follows, keeping everything I do not mention as it is:\nadd gold\n");
    // No example: no example section; the message still ends with a blank line.
    EXPECT_EQ(change[0].content.find("An example strategy:"), std::string::npos);
    // Together with the check above, this pins what an empty example leaves behind: neither a
    // heading nor extra blank lines at the end.
    EXPECT_TRUE(change[0].content.ends_with("does and why\n\n"));

    // Row by row, what decides the wording: blank code counts as no code even in change mode,
    // create mode ignores code and name that are given, and a missing name drops only the quoted
    // title from the change wording.
    const struct {
        std::optional<std::string> code;
        std::optional<std::string> name;
        AiMode mode;
        const char* want;
    } fallbacks[] = {
        {std::string("  \n"), std::string("Tech"), AiMode::change, "Write a new strategy:\nx\n"},
        {std::string("Strategy([])"), std::string("Tech"), AiMode::create, "Write a new strategy:\nx\n"},
        {std::string("Strategy([])"), std::nullopt, AiMode::change,
         "Here is my current strategy:\n```tembla\nStrategy([])\n```\nChange it as follows, keeping "
         "everything I do not mention as it is:\nx\n"},
    };
    for (const auto& f : fallbacks) EXPECT_EQ(buildMessages(f.code, f.name, "", f.mode, "x")[1].content, f.want);
}

TEST(AiPrompts, QuestionMessages) {
    // The earlier answer carries a suggested action as well as text. Only the text is expected in
    // the history below, so the label and the request are not sent back to the model.
    const AiAnswer earlier{"It holds QQQ.", std::string("Add bonds"), std::string("Put 30% in TLT")};
    const auto messages = buildQuestionMessages("\nStrategy([\n    Asset(\"QQQ\")\n])\n", std::string("Tech"),
                                                {AiTurn{"what is it?", earlier}}, "  why?  ",
                                                std::string("\nBacktest results:\nPeriod: 2020-01-02 to 2020-01-03\n"));
    // One system message, two for the single earlier turn and one for the new question make four.
    ASSERT_EQ(messages.size(), 4u);
    // The code, the title and the results appear in none of the other three messages, so this
    // comparison is the one that covers them.
    EXPECT_EQ(messages[0].content, fixture("question_system.txt"));
    EXPECT_EQ(messages[1], (AiMessage{"user", "what is it?"}));
    EXPECT_EQ(messages[2], (AiMessage{"assistant", "It holds QQQ."}));
    EXPECT_EQ(messages[3], (AiMessage{"user", "why?"}));

    // An absent result is stated in words instead of being left out, and an absent name shortens
    // the heading to "The strategy:".
    const auto noResults = buildQuestionMessages("Strategy([])", std::nullopt, {}, "q", std::nullopt);
    EXPECT_TRUE(noResults[0].content.ends_with(
        "The strategy:\n```tembla\nStrategy([])\n```\n\nIt has not been backtested yet, so there are no results.\n"));
}

TEST(AiPrompts, ParseReply) {
    // The code is a plain string because each row must yield one, while name and summary are
    // optional so that absent differs from empty. For the row with a quoted bracket, count the
    // round brackets: Strategy( 1, Group( 2, the quoted one 1, Asset( 2, its end 1, the next one
    // 0. The code ends there and the last two characters are dropped.
    const struct {
        const char* reply;
        const char* code;
        std::optional<std::string> name, summary;
    } cases[] = {
        {"```tembla\nStrategy([\n    Asset(\"SPY\")\n])\n```\nNAME: Tech momentum\nSUMMARY: Holds SPY.",
         "Strategy([\n    Asset(\"SPY\")\n])", std::string("Tech momentum"), std::string("Holds SPY.")},
        {"```python\n  Strategy([Asset(\"A\")])  \n```\nname:   Lower case  \n", "Strategy([Asset(\"A\")])",
         std::string("Lower case"), std::nullopt},
        {"```\nStrategy([])\n```\n**NAME**: Starred\n  *Summary* :  Two words", "Strategy([])",
         std::string("Starred"), std::string("Two words")},
        // The first block holds no strategy: the scan takes the first Strategy( anywhere.
        {"```json\n{\"a\": 1}\n```\nthen\n```tembla\nStrategy([Asset(\"B\")])\n```", "Strategy([Asset(\"B\")])",
         std::nullopt, std::nullopt},
        {"Here it is: Strategy([Asset('SPY')]) and that is all", "Strategy([Asset('SPY')])", std::nullopt,
         std::nullopt},
        // Brackets inside quotes count like any other.
        {"Strategy([Group(\")\", [Asset(\"A\")])])", "Strategy([Group(\")\", [Asset(\"A\")])", std::nullopt, std::nullopt},
        // Blanks after the colon give an absent name; a bare colon is no NAME line at all.
        {"Strategy([])\nNAME:    \nNAME: Later", "Strategy([])", std::nullopt, std::nullopt},
        {"Strategy([])\nNAME:\nNAME: Later", "Strategy([])", std::string("Later"), std::nullopt},
        // A fence without a newline after its tag is no block.
        {"```tembla Strategy([Asset(\"A\")])```", "Strategy([Asset(\"A\")])", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const AiReply r = parseReply(c.reply);
        EXPECT_EQ(r.code, c.code) << c.reply;
        EXPECT_EQ(r.name, c.name) << c.reply;
        EXPECT_EQ(r.summary, c.summary) << c.reply;
    }
    // Three ways to have no strategy: no call at all, a call whose brackets never close, and a
    // tagged block that holds something else.
    for (const char* bad : {"no code here", "Strategy([Asset(\"A\")]", "```tembla\nAsset(\"A\")\n```"}) {
        try {
            parseReply(bad);
            // Reached only when nothing was thrown; without it a parser that accepts the text
            // would pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), "the reply has no Strategy(...)");
        }
    }
}

TEST(AiPrompts, ParseAnswer) {
    // The label ends at the first pipe, so later pipes stay in the request. Of several usable
    // ACTION lines the last wins, but one with an empty label does not displace an earlier good
    // one. A line without a pipe gives no action and still vanishes from the text, leaving an
    // empty line. A heading mark goes only when a blank follows it, which is why "#tag" stays, and
    // runs of blank lines shrink to one.
    const struct {
        const char* reply;
        const char* text;
        std::optional<std::string> label, request;
    } cases[] = {
        {"It is risky.\nACTION: Add a bond hedge | Put 30% in TLT and the rest in SPY", "It is risky.",
         std::string("Add a bond hedge"), std::string("Put 30% in TLT and the rest in SPY")},
        {"No pipe here.\nACTION: just words\nEnd.", "No pipe here.\n\nEnd.", std::nullopt, std::nullopt},
        {"A\nACTION: One | first\n**action**: Two | second | with pipe\n", "A", std::string("Two"),
         std::string("second | with pipe")},
        {"ACTION: Good | later\nACTION: | empty label", "", std::string("Good"), std::string("later")},
        {"## Heading\r\n**Bold** text\r\n\r\n\r\n\r\n#tag stays\n### \tAlso", "Heading\nBold text\n\n#tag stays\nAlso",
         std::nullopt, std::nullopt},
        {"   ", "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const AiAnswer a = parseAnswer(c.reply);
        EXPECT_EQ(a.text, c.text) << c.reply;
        EXPECT_EQ(a.actionLabel, c.label) << c.reply;
        EXPECT_EQ(a.actionRequest, c.request) << c.reply;
    }
}

TEST(AiPrompts, LooksLikeQuestion) {
    // A request for a change beats the question mark, as in "can you add TLT?". Words must match
    // whole: "whyever" is not "why", and "addgold" is no "add", so there the question mark
    // decides. A polite opening without a question mark is not enough, as "Will you addition"
    // shows.
    const std::pair<const char*, bool> cases[] = {
        {"Why did it drop in 2022", true},  {"can you add TLT?", false},    {"add gold", false},
        {"is this good?", true},            {"Could we please swap QQQ for SPY", false},
        {"Please remove BIL", false},       {"can you explain the drop", false}, // "explain" is no verb of change
        {"  What's the Sharpe ratio", true}, {"tell me more", true},       {"should I hold it", true},
        {"analyse the risk", true},         {"whyever", false},            {"Will you addition", false},
        {"please addgold?", true},          {"", false},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(looksLikeQuestion(text), want) << text;
}

TEST(AiPrompts, TreeFromReply) {
    // The condition with an ELSE branch gives the tree nested nodes, so the walk over all nodes
    // below has more than a root and an asset to visit.
    const AiReply reply = parseReply("```tembla\nStrategy([If(CurrentPrice(\"SPY\", 1), \"gt\", 400, "
                                     "[Asset(\"QQQ\")], Else([Asset(\"BIL\")]))])\n```\nNAME: Switch\nSUMMARY: Trend.");
    // The last two arguments are the old description and then the old name. Both are optional
    // strings, so swapping them still compiles; the values "Old" and "Mine" below tell them apart.
    const json::Object created = treeFromReply(reply, "Fallback", std::nullopt, std::nullopt);
    EXPECT_EQ(json::textOf(created, "name"), "Switch");
    EXPECT_EQ(json::textOf(created, "description"), "Trend.");
    for (const json::Object& node : iterNodes(created)) EXPECT_FALSE(node.contains("editing"));
    // The reader's other marks stay.
    EXPECT_TRUE(json::encode(created).find("\"suppress-incomplete-warnings?\":true") != std::string::npos);

    // Changing a strategy keeps its name; its description goes only for a new SUMMARY.
    const json::Object changed = treeFromReply(reply, "Fallback", std::string("Old"), std::string("Mine"));
    EXPECT_EQ(json::textOf(changed, "name"), "Mine");
    EXPECT_EQ(json::textOf(changed, "description"), "Trend.");
    // Without NAME and SUMMARY lines the fallback name is used, and the old description survives
    // if there was one; otherwise it is empty.
    const AiReply bare = parseReply("Strategy([Asset(\"SPY\")])");
    const json::Object kept = treeFromReply(bare, "Fallback", std::string("Old"), std::nullopt);
    EXPECT_EQ(json::textOf(kept, "name"), "Fallback");
    EXPECT_EQ(json::textOf(kept, "description"), "Old");
    EXPECT_EQ(json::textOf(treeFromReply(bare, "F", std::nullopt, std::nullopt), "description"), "");

    // A reading error of the strategy text surfaces as the reader's format error.
    EXPECT_THROW(treeFromReply(parseReply("Strategy([Asset(\"SPY\"), Bogus(1)])"), "F", std::nullopt, std::nullopt),
                 FormatError);
}

TEST(AiPrompts, ShippedExampleStrategyReads) {
    const std::string example = [] {
        std::ifstream in(std::string(KESTROW_SOURCE_DIR) + "/resources/lib/core_strat.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    // A missing file would read as an empty string, so this separates a wrong path from a text
    // that the reader refuses.
    ASSERT_FALSE(example.empty());
    const json::Object tree = tembla::convertToJson(example);
    // The vectors are compared in order, so moving assets about in the example fails this as
    // surely as changing one.
    EXPECT_EQ(findSymbols(tree),
              (std::vector<std::string>{"SPY", "QQQ", "XLK", "XLV", "TLT", "GLD", "BIL", "IEF"}));
}
