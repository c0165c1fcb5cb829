// A Label or Text guesses rich text from what it shows unless told otherwise: a strategy's name
// holding <img src="…"> would be drawn as markup and its address fetched. Every one in the
// screens that shows more than a fixed text therefore sets its textFormat.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The block that opens at `open` (a "{"), braces inside strings skipped.
std::string blockAt(const std::string& text, std::size_t open) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return text.substr(open, i - open + 1);
        }
    }
    return text.substr(open);
}

// Every Label and Text in the QML that may show a text of a user, a file or a service as
// markup: the first line of each.
std::vector<std::string> guessingLabels(const std::string& qml) {
    static const std::regex opening(R"re((^|[\n;:{]\s*)(Label|Text)\s*\{)re");
    static const std::regex textBinding(R"re((^|[\s{;])text\s*:)re");
    static const std::regex literalBinding(
        R"re((^|[\s{;])text\s*:\s*"(?:[^"\\\n]|\\.)*"\s*(;|\}|\n|$))re");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(qml.begin(), qml.end(), opening);
         it != std::sregex_iterator(); ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
        const std::string block = blockAt(qml, open);
        if (block.find("textFormat") != std::string::npos) continue;
        const auto bindings = std::distance(
            std::sregex_iterator(block.begin(), block.end(), textBinding), std::sregex_iterator());
        if (bindings == 1 && std::regex_search(block, literalBinding)) continue;
        found.push_back((*it)[2].str() + " " + block.substr(0, block.find('\n')));
    }
    return found;
}

TEST(QmlPlainText, FlagsLabelsThatGuessTheFormat) {
    struct Case {
        const char* qml;
        bool flagged;
    };
    const Case cases[] = {
        {"Label { text: card.field(\"title\") }", true},
        {"Label {\n    text: \"Name: \" + tree.name\n}", true},
        {"contentItem: Text { text: parent.text }", true},
        {"Label {\n    id: l\n}", true}, // its text is set from elsewhere
        {"Label { text: \"Saved\" }", false},
        {"Label {\n    text: \"Add to top level\"\n    font.bold: true\n}", false},
        {"Label { textFormat: Text.PlainText; text: row.title }", false},
        {"Label {\n    textFormat: Text.StyledText\n    text: \"<b>\" + figures + \"</b>\"\n}",
         false},
        {"TextField { text: query }", false},
        {"Label { text: a ? \"x\" : \"y\" }", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!guessingLabels(c.qml).empty(), c.flagged) << c.qml;
}

TEST(QmlPlainText, ScreensShowTextsAsWritten) {
    const std::filesystem::path screens = std::filesystem::path(KESTROW_SOURCE_DIR) / "mobile";
    std::string report;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(screens)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".qml") continue;
        ++files;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& label : guessingLabels(text.str()))
            report += std::filesystem::relative(entry.path(), screens).string() + ": " + label + "\n";
    }
    ASSERT_GT(files, 0u) << "no QML found under " << screens;
    EXPECT_TRUE(report.empty()) << "set textFormat: Text.PlainText on:\n" << report;
}

} // namespace
