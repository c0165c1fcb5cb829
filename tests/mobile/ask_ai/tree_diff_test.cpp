// The difference between two strategy trees as kept, added and removed block lines.

#include "ask_ai/tree_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrow;

namespace {

// The text is spliced in unescaped, so it must be a complete JSON array. Depth 0 in the expected
// rows is a child of this root; the root itself gives no row.
json::Object tree(const std::string& children) {
    return json::parse(R"({"step":"root","name":"T","children":)" + children + "}").asObject();
}

// Two branches for the children of an "if" step. The second one is the else branch yet still
// carries a function, ticker and comparator, so its expected row, "Otherwise", also shows that
// those fields are ignored there.
const std::string kIfChildren = R"([
    {"step":"if-child","is-else-condition?":false,"lhs-fn":"cumulative-return","lhs-val":"SPY",
     "lhs-window-days":"20","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"0",
     "children":[{"step":"asset","ticker":"SPY"}]},
    {"step":"if-child","is-else-condition?":true,"lhs-fn":"cumulative-return","lhs-val":"QQQ",
     "comparator":"lt","children":[{"step":"asset","ticker":"TLT"}]}])";

// "+ 1 SPY": marker, depth, text.
std::vector<std::string> shown(const std::vector<DiffRow>& rows) {
    std::vector<std::string> out;
    for (const DiffRow& row : rows) {
        // A kept row has a blank as its marker, so with the separator it starts with two spaces: "
        // 0 SPY" is SPY kept at depth 0.
        const char* mark = row.kind == DiffKind::added ? "+" : row.kind == DiffKind::removed ? "-" : " ";
        out.push_back(std::string(mark) + " " + std::to_string(row.depth) + " " + row.text);
    }
    return out;
}

// The rows are compared in order, so a case also fixes where an added line stands relative to a
// removed one. The name becomes part of the test's name and must stay distinct after its
// punctuation is replaced.
struct DiffCase {
    const char* name;
    json::Object before;
    json::Object after;
    std::vector<std::string> rows;
};

class TreeDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(TreeDiffTest, RowsFollowTheLongestCommonSubsequence) {
    const DiffCase& c = GetParam();
    // Both trees are encoded before the call and again after it, so a diff that changed either of
    // its inputs would fail here even with the right rows.
    const std::string before = json::encode(c.before);
    const std::string after = json::encode(c.after);
    EXPECT_EQ(shown(treeDiff(c.before, c.after)), c.rows);
    EXPECT_EQ(json::encode(c.before), before);
    EXPECT_EQ(json::encode(c.after), after);
}

const std::string kSpecified40 = R"([{"step":"wt-cash-specified","children":[
    {"step":"asset","ticker":"SPY","weight":{"num":"40","den":100}},
    {"step":"asset","ticker":"TLT","weight":{"num":"60","den":100}},
    {"step":"asset","ticker":"GLD"}]}])";
// Only SPY's weight differs from the list above. Its num is a number here and a string there, and
// both forms must read as a plain percentage. TLT stays equal and is kept, and GLD has no weight,
// which shows as "?%".
const std::string kSpecified60 = R"([{"step":"wt-cash-specified","children":[
    {"step":"asset","ticker":"SPY","weight":{"num":60,"den":100}},
    {"step":"asset","ticker":"TLT","weight":{"num":"60","den":100}},
    {"step":"asset","ticker":"GLD"}]}])";

// Rows match by text and not by depth. In the moved block case the old rows are SPY, Safe and the
// new ones Safe, SPY, so only one of the two can be common. SPY is kept and takes its new depth 1,
// while Safe appears once as added and once as removed. Where a row is replaced in place, the
// added line comes before the removed one.
INSTANTIATE_TEST_SUITE_P(
    Trees, TreeDiffTest,
    ::testing::Values(
        DiffCase{"two empty trees", json::Object(), json::Object(), {}},
        DiffCase{"a new strategy is all added",
                 json::Object(),
                 tree(R"([{"step":"group","name":"Core","children":[
                     {"step":"wt-cash-equal","children":[{"step":"asset","ticker":"SPY"},
                                                          {"step":"asset","ticker":"QQQ"}]}]},
                     {"step":"asset","ticker":"TLT"}])"),
                 {"+ 0 Core", "+ 1 Weight equally", "+ 2 SPY", "+ 2 QQQ", "+ 0 TLT"}},
        DiffCase{"identical trees are all kept",
                 tree(R"([{"step":"asset","ticker":"SPY"},{"step":"asset","ticker":"QQQ"}])"),
                 tree(R"([{"step":"asset","ticker":"SPY"},{"step":"asset","ticker":"QQQ"}])"),
                 {"  0 SPY", "  0 QQQ"}},
        DiffCase{"a changed weight shows its new line, then its old one",
                 tree(kSpecified40), tree(kSpecified60),
                 {"  0 Weight specified", "+ 1 SPY · 60%", "- 1 SPY · 40%", "  1 TLT · 60%",
                  "  1 GLD · ?%"}},
        DiffCase{"a block moved to another level is kept at its new depth",
                 tree(R"([{"step":"asset","ticker":"SPY"},
                          {"step":"group","name":"Safe","children":[]}])"),
                 tree(R"([{"step":"group","name":"Safe","children":[
                          {"step":"asset","ticker":"SPY"}]}])"),
                 {"+ 0 Safe", "  1 SPY", "- 0 Safe"}},
        DiffCase{"an If added around a block",
                 tree(R"([{"step":"asset","ticker":"SPY"}])"),
                 tree(R"([{"step":"if","children":)" + kIfChildren + "}]"),
                 {"+ 0 If/Else", "+ 1 If SPY 20-day cumulative return > 0%", "  2 SPY",
                  "+ 1 Otherwise", "+ 2 TLT"}},
        DiffCase{"a renamed group",
                 tree(R"([{"step":"group","name":"Growth","children":[
                          {"step":"asset","ticker":"QQQ"}]}])"),
                 tree(R"([{"step":"group","name":"  Tech  ","children":[
                          {"step":"asset","ticker":"QQQ"}]}])"),
                 {"+ 0 Tech", "- 0 Growth", "  1 QQQ"}},
        DiffCase{"children that are not blocks, and a null list, give no lines",
                 tree(R"([{"step":"group","name":"G","children":null}, 7, "x"])"),
                 tree(R"([{"step":"group","name":"G","children":null}])"),
                 {"  0 G"}}),
    [](const ::testing::TestParamInfo<DiffCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "two
        // empty trees" becomes "two_empty_trees".
        std::string name;
        // The cast in the loop matters because isalnum is undefined for negative values, which a
        // plain char can hold.
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

} // namespace
