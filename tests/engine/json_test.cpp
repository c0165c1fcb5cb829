/*
 * Feeds literal texts through parse and compares what encode, encodeIndented, formatDouble and
 * textOf give back, then checks how Object, Array and Value behave when shared, copied and
 * compared. Many tests are tables walked by one loop, with the input put into the failure output
 * so that a broken row can be found. Rejected input is checked by exception type and, where the
 * wording counts, by the exact message and the source text the error carries. The tests share no
 * state.
 */
#include "json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrow;
using namespace kestrow::json;

// The text is already in the encoder's own compact form, with é left unescaped, so it serves as
// its own expected output. "zeta" stands before "alpha" so that sorting the keys would show.
TEST(Json, RoundTripKeepsKeyOrderUnknownKeysAndNumberKinds) {
    const std::string text =
        R"({"step":"root","zeta":1,"alpha":[20,20.0,-5,0.1,2.5,1e+21,true,null],"x-unknown":{"b":"é","a":""}})";
    const Value v = parse(text);
    EXPECT_EQ(encode(v), text);
    const Array alpha = v.asObject().get("alpha").asArray();
    EXPECT_TRUE(alpha[0].isInt());
    EXPECT_TRUE(alpha[1].isDouble());
    // 1e+21 has no decimal point; the exponent alone makes it a real.
    EXPECT_TRUE(alpha[5].isDouble());
}

TEST(Json, IndentedEncodingUsesFourSpaces) {
    const Value v = parse(R"({"a":1,"b":[],"c":{},"d":[1,{"e":null}]})");
    // Empty arrays and objects stay on one line even in indented form; only filled ones are broken
    // over lines.
    EXPECT_EQ(encodeIndented(v), "{\n    \"a\": 1,\n    \"b\": [],\n    \"c\": {},\n    \"d\": [\n"
                                 "        1,\n        {\n            \"e\": null\n        }\n    ]\n}");
    EXPECT_EQ(encode(parse(encodeIndented(v))), encode(v));
}

TEST(Json, RealsUseShortestRoundTripTextWithDecimalPoint) {
    // The rows straddle the points where the notation changes: 1e-6 is still written out as
    // 0.000001 while 1e-7 gets an exponent, and 123456789012345680000.0 is written out while 1e21
    // is not.
    const std::pair<double, const char*> cases[] = {
        {20.0, "20.0"}, {0.1, "0.1"}, {2.5, "2.5"}, {10000.0, "10000.0"}, {-5.0, "-5.0"},
        {0.0, "0.0"}, {-0.0, "-0.0"}, {1e-6, "0.000001"}, {1e-7, "1e-7"}, {1.5e-7, "1.5e-7"}, {-2.5e300, "-2.5e+300"}, {1e21, "1e+21"},
        {123456789012345680000.0, "123456789012345680000.0"}, {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& [d, want] : cases) {
        EXPECT_EQ(formatDouble(d), want);
        // 0.0 == -0.0 holds for doubles, so this line cannot see a lost sign; the text comparison
        // above it does.
        EXPECT_EQ(parse(formatDouble(d)).asDouble(), d) << want;
    }
}

TEST(Json, TextFormOfValues) {
    // The string "20" and the real 20.0 must stay apart in text form: the string comes out without
    // quotes, the real with its ".0". An absent key reads the same as an explicit null.
    const Object node = parse(R"({"s":"20","i":-7,"d":20.0,"t":true,"f":false,"n":null})").asObject();
    const std::pair<const char*, const char*> cases[] = {
        {"s", "20"}, {"i", "-7"}, {"d", "20.0"}, {"t", "true"}, {"f", "false"}, {"n", "null"},
        {"missing", "null"}};
    for (const auto& [key, want] : cases) EXPECT_EQ(textOf(node, key), want) << key;
}

TEST(Json, InvalidInputIsAFormatError) {
    // Besides broken syntax, two rows hold bytes that are not UTF-8: 0xFF can never occur in it,
    // and 0xC3 opens a two-byte character whose second byte is replaced by the closing quote.
    const char* cases[] = {"", "{", "[1,]", "{\"a\":1,}", "nul", "\"\xff\"", "\"\xc3\"", "1 2",
                           "{\"a\" 1}", "'a'", "NaN"};
    for (const char* text : cases) EXPECT_THROW(parse(text), FormatError) << text;
}

TEST(Json, DeepNestingFailsInsteadOfOverflowingTheStack) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(parse(deep), FormatError);
    // 500 levels lie under the parser's limit and must pass, so the limit cannot be met by
    // refusing nesting altogether.
    const std::string ok = std::string(500, '[') + std::string(500, ']');
    EXPECT_NO_THROW(parse(ok));
}

TEST(Json, NonFiniteRealsCannotBeEncoded) {
    // JSON has no notation for NaN or the infinities, so the values can be stored but not written.
    // Both encoders are tried, one on an object and one on an array.
    for (double d : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        Object o;
        o.set("x", d);
        EXPECT_THROW(encode(o), UnsupportedError);
        EXPECT_THROW(encodeIndented(Array{Value(d)}), UnsupportedError);
    }
}

TEST(Json, ObjectsAreSharedHandlesKeepingInsertionOrder) {
    Object a;
    a.set("b", 1);
    a.set("a", 2);
    // Copying an Object copies the handle, not the entries, so writes through alias show in a, and
    // the removal through a shows in alias.
    Object alias = a;
    alias.set("b", 3); // existing key keeps its place
    alias.set("c", 4);
    EXPECT_EQ(encode(a), R"({"b":3,"a":2,"c":4})");
    EXPECT_TRUE(a.same(alias));
    a.remove("b");
    EXPECT_EQ(encode(alias), R"({"a":2,"c":4})");

    const Object equal = parse(encode(a)).asObject();
    // Value equality compares contents, whereas same() asks whether two handles refer to one
    // object; a parsed copy passes the first and fails the second.
    EXPECT_TRUE(Value(equal) == Value(a));
    EXPECT_FALSE(equal.same(a));
}

TEST(Json, LargeObjectsStayOrderedThroughTheIndex) {
    Object o;
    // Key kN is inserted at position 99 - N with the value 99 - N, so k99 comes first and k0 holds
    // 99.
    for (int i = 0; i < 100; ++i) o.set("k" + std::to_string(99 - i), i);
    o.remove("k50");
    o.set("k10", "changed");
    EXPECT_EQ(o.size(), 99u);
    EXPECT_EQ(o.entries().front().first, "k99");
    EXPECT_EQ(o.get("k10").asString(), "changed");
    // k10 was inserted at position 89. Removing k50 from position 49 moved it down one to 88, and
    // setting it again did not move it.
    EXPECT_EQ(o.entries()[88].first, "k10");
    EXPECT_FALSE(o.contains("k50"));
    EXPECT_EQ(o.get("k0").asInt(), 99);
}

TEST(Json, DeepCopySharesNothing) {
    const Value original = parse(R"({"children":[{"step":"asset","ticker":"SPY"}],"w":{"num":"60"}})");
    const Value copy = deep_copy(original);
    EXPECT_TRUE(copy == original);
    // child is a handle into the copy, so the write goes through to the copied tree; the original
    // would change too if the nested objects were shared.
    Object child = copy.asObject().get("children").asArray()[0].asObject();
    child.set("ticker", "QQQ");
    copy.asObject().get("w").asObject().set("num", "40");
    EXPECT_EQ(encode(original), R"({"children":[{"step":"asset","ticker":"SPY"}],"w":{"num":"60"}})");
}

TEST(Json, WrongKindAccessIsATypeError) {
    const Value v = parse(R"({"a":"x"})");
    EXPECT_THROW(v.asArray(), TypeError);
    // A string is not converted to a number on access, whatever it contains.
    EXPECT_THROW(v.asObject().get("a").asDouble(), TypeError);
    EXPECT_THROW(Array().at(0), std::out_of_range);
}

// Integers and reals keep their lexical kind; an integer too large for int64 becomes a real.
TEST(Json, NumbersKeepTheirKindThroughParseAndEncode) {
    // "-0" loses its sign because it becomes an integer, while "-0.0" keeps it as a real. 1e-400
    // underflows quietly to 0.0. A repeated key keeps the place of its first occurrence and the
    // value of its last, so "a" stays ahead of "b" but holds the object.
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"0", "0"}, {"-0", "0"}, {"-0.0", "-0.0"}, {"20.0", "20.0"}, {"1e5", "100000.0"},
        {"1E+5", "100000.0"}, {"2.5e-3", "0.0025"}, {"-1.5E-300", "-1.5e-300"},
        {"4.9e-324", "5e-324"}, {"1e-400", "0.0"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"1234567890123456789", "1234567890123456789"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"12345678901234567890", "12345678901234567000.0"},
        {R"("\" \\ \/ \b \f \n \r \t \u0061")", R"("\" \\ / \b \f \n \r \t a")"},
        {R"({"a":1,"b":2,"a":{"c":3}})", R"({"a":{"c":3},"b":2})"},
    };
    for (const auto& c : cases) EXPECT_EQ(encode(parse(c.text)), c.encoded) << c.text;
}

// Our own wording, with the place of the fault; nothing may follow the value but white space,
// a NUL byte included.
TEST(Json, ErrorsSayWhereTheTextStopsBeingJson) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {std::string("[1,2]\0,3]", 9), "invalid JSON at line 1, column 6: unexpected byte 0x00"},
        {std::string("[1,2]\0", 6), "invalid JSON at line 1, column 6: unexpected byte 0x00"},
        {std::string("\"a\0b\"", 5), "invalid JSON at line 1, column 3: unexpected byte 0x00"},
        {"[1,2] x", "invalid JSON at line 1, column 7: unexpected \"x\""},
        {"{\"a\":1}{}", "invalid JSON at line 1, column 8: unexpected \"{\""},
        {"", "invalid JSON at line 1, column 1: unexpected end of text"},
        {"\n\n", "invalid JSON at line 3, column 1: unexpected end of text"},
        {"{\n  \"a\": [1,]\n}", "invalid JSON at line 2, column 11: unexpected \"]\""},
        {"[1e999]", "invalid JSON at line 1, column 6: number out of range"},
        {"\"a\tb\"", "invalid JSON at line 1, column 3: unexpected byte 0x09"},
        {"\"\xff\"", "invalid JSON at line 1, column 2: unexpected byte 0xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.source(), c.text);
        }
    }
    // One level beyond the limit is enough to fail, and this message carries no line or column.
    const std::string deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
    try {
        parse(deep);
        ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "invalid JSON: nested deeper than 1000 levels");
    }
}

TEST(Json, NearMissesAreStillFormatErrors) {
    // 1e999 and -1e999 are well formed but exceed the range of a double. In "[\"a\\\"]" the
    // escaped quote leaves the string open to the end of the text.
    const char* cases[] = {"01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "--1", "1e999",
                           "-1e999", "[1 2]", "[1,,2]", "[,1]", "{1:2}", "{\"a\":}", "{\"a\"}",
                           "{\"a\":1 \"b\":2}", "\"a\tb\"", "\"a\nb\"", "\"\\x\"", "\"abc",
                           "[\"a\\\"]", "tru", "nulll", "[true false]", "1 x", "[1]]", "[",
                           "{\"a\":[1}"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse(text), FormatError);
    }
    // The explicit length carries the NUL into the parser; as a plain C string the text would end
    // at "a and fail merely for being unclosed.
    EXPECT_THROW(parse(std::string_view("\"a\0b\"", 5)), FormatError);
}

// Integers stay integers up to the int64 limits; one step beyond, they become reals.
TEST(Json, IntegersAtTheInt64Limits) {
    // The value column cannot tell the limit from its neighbour: 9223372036854775807 as a double
    // rounds to 9223372036854775808. The integer flag and the exact asInt checks after the loop
    // make that distinction.
    const struct {
        const char* text;
        bool integer;
        double value;
    } cases[] = {
        {"9223372036854775807", true, 9223372036854775807.0},
        {"-9223372036854775808", true, -9223372036854775808.0},
        {"9223372036854775808", false, 9223372036854775808.0},
        {"-9223372036854775809", false, -9223372036854775809.0},
        {"18446744073709551616", false, 18446744073709551616.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Value v = parse(c.text);
        EXPECT_EQ(v.isInt(), c.integer);
        EXPECT_EQ(v.asDouble(), c.value);
    }
    EXPECT_EQ(parse("9223372036854775807").asInt(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parse("-9223372036854775808").asInt(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(encode(parse("[9223372036854775807,9223372036854775808]")),
              "[9223372036854775807,9223372036854776000.0]");
}
