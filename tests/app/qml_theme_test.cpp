// Screens take every colour, type size, elevation and spacing from the theme singleton (AppTheme):
// one written into a screen's QML is a copy that will drift from the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The SVG colour names QML accepts as colours. "transparent" is absence, not a colour, and stays
// allowed.
constexpr std::array<const char*, 148> kColourNames = {
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black",
    "blanchedalmond", "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse",
    "chocolate", "coral", "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan",
    "darkgoldenrod", "darkgray", "darkgreen", "darkgrey", "darkkhaki", "darkmagenta",
    "darkolivegreen", "darkorange", "darkorchid", "darkred", "darksalmon", "darkseagreen",
    "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise", "darkviolet", "deeppink",
    "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick", "floralwhite", "forestgreen",
    "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "grey", "green",
    "greenyellow", "honeydew", "hotpink", "indianred", "indigo", "ivory", "khaki", "lavender",
    "lavenderblush", "lawngreen", "lemonchiffon", "lightblue", "lightcoral", "lightcyan",
    "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink", "lightsalmon",
    "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue",
    "lightyellow", "lime", "limegreen", "linen", "magenta", "maroon", "mediumaquamarine",
    "mediumblue", "mediumorchid", "mediumpurple", "mediumseagreen", "mediumslateblue",
    "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue", "mintcream",
    "mistyrose", "moccasin", "navajowhite", "navy", "oldlace", "olive", "olivedrab", "orange",
    "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise", "palevioletred",
    "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple", "red", "rosybrown",
    "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen", "seashell", "sienna", "silver",
    "skyblue", "slateblue", "slategray", "slategrey", "snow", "springgreen", "steelblue", "tan",
    "teal", "thistle", "tomato", "turquoise", "violet", "wheat", "white", "whitesmoke", "yellow",
    "yellowgreen", "rebeccapurple"};

// The line without a trailing // comment (a "//" inside a string literal is kept).
std::string withoutComment(const std::string& line) {
    // Holds the quote character that opened the current string, or 0 outside a string. It starts
    // at 0 on each call, so a string that runs over several lines is not followed from one line to
    // the next.
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            // Skips the escaped character too, so \" inside a string does not count as its end.
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'' || c == '`') {
            // The string ends only at the same character that opened it: the apostrophes in "<font
            // color='#fff'>" leave the outer string open.
            quote = c;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            return line.substr(0, i);
        }
    }
    return line;
}

// A spacing, margin, padding or inset written as a number wider than a hairline (0, 1 and 2 px
// are lines, not steps), alone or as a branch of a choice. Arithmetic on a token is fine.
bool spacingAsNumber(const std::string& line) {
    // Group 2 is the value up to the next ; or }, so "leftMargin: 20; verticalCenter: ..." gives "
    // 20". The word boundary lets anchors.margins and Layout.topMargin match, and the colon must
    // follow the name, which keeps "parent.leftPadding + 12" out.
    static const std::regex property(
        R"re(\b(spacing|rowSpacing|columnSpacing|margins|leftMargin|rightMargin|topMargin|)re"
        R"re(bottomMargin|padding|leftPadding|rightPadding|topPadding|bottomPadding|)re"
        R"re(horizontalPadding|verticalPadding|leftInset|rightInset|topInset|bottomInset)\s*:)re"
        R"re(([^;}]*))re");
    // A number that opens the value counts even when arithmetic follows: "-6 * opacity" gives -6.
    // In "-AppTheme.spacingTight" no digit follows the minus, so a negated token passes.
    static const std::regex leading(R"re(^\s*(-?\d+(\.\d+)?))re");
    // A number after ? or : counts when the value ends there or a : follows. "searching ? 44 :
    // AppTheme.spacingM" gives 44 and "wide ? AppTheme.spacingL : 6" gives 6.
    static const std::regex branch(R"re([?:]\s*(-?\d+(\.\d+)?)\s*($|:))re");
    // The sign is dropped before comparing, so -2 passes as a hairline while -6 and 2.5 are wide.
    // The argument is text one of the number patterns matched, so stod finds digits to read.
    const auto wide = [](const std::string& number) { return std::abs(std::stod(number)) > 2; };
    // One line can set several properties, as in "anchors { ...; leftMargin: 20; ... }", so the
    // search goes on after a value that passes.
    for (auto it = std::sregex_iterator(line.begin(), line.end(), property);
         it != std::sregex_iterator(); ++it) {
        // A named copy is needed here: the match results and the inner iterator point into this
        // string and must not outlive it.
        const std::string value = (*it)[2];
        std::smatch m;
        if (std::regex_search(value, m, leading) && wide(m[1])) return true;
        for (auto b = std::sregex_iterator(value.begin(), value.end(), branch);
             b != std::sregex_iterator(); ++b)
            if (wide((*b)[1])) return true;
    }
    return false;
}

// What is wrong with one line of QML, or empty when nothing is.
std::string literalIn(const std::string& rawLine) {
    // Comments go first, so a colour or a size that is only mentioned in one is not reported.
    const std::string line = withoutComment(rawLine);
    // A quote or = must stand right before the #. That catches "#047857" and an unquoted
    // color=#fff, and passes "colour#1" and the fragment of a web address.
    static const std::regex hex(R"re(["'=]#[0-9A-Fa-f]{3,8}\b)re");
    // Only the functions that build a colour from scratch are listed. Qt.alpha and Qt.tint start
    // from a colour they are given, so they stay usable on a token.
    static const std::regex made(R"re(\bQt\.(rgba|rgb|hsla|hsva|color)\s*\()re");
    // The opening bracket is part of the pattern, so Material.backgroundColor passes and
    // Material.color(Material.Red) does not.
    static const std::regex palette(R"re(\bMaterial\.color\s*\()re");
    // The quotes must enclose a single run of letters, so a colour name within a longer text is
    // not looked up.
    static const std::regex quotedWord(R"re(["']([A-Za-z]+)["'])re");
    // A size that is a number, alone or as a branch of a choice (arithmetic on a token is fine).
    static const std::regex pixelSize(
        R"re(\b(pixelSize|minimumPixelSize)\s*:\s*(\d|[^;}]*[?:]\s*\d+\s*($|[;}])))re");
    // The first alternative catches "elevation: 2", the second a number that ends a choice, as in
    // "y > 8 ? AppTheme.elevationFloating : 0". With a token in both branches neither matches.
    static const std::regex elevation(
        R"re(\belevation\s*:\s*(\d|[^;}]*[?:]\s*\d+\s*($|[;}])))re");
    // The checks run in this order and the first hit is returned, so a line with two faults is
    // reported for one of them until that is mended.
    if (std::regex_search(line, hex)) return "hex colour";
    if (std::regex_search(line, made)) return "colour made from numbers";
    if (std::regex_search(line, palette)) return "Material palette colour";
    // Looks at each quoted word in turn, because the colour may come after another one, as in a
    // choice between two strings.
    for (auto it = std::sregex_iterator(line.begin(), line.end(), quotedWord);
         it != std::sregex_iterator(); ++it) {
        std::string word = (*it)[1];
        // tolower is undefined for a negative char, hence the step through unsigned char.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Only a word written entirely in lower case counts as a colour: "white" is reported,
        // while a caption such as "Red" differs from its lower-case form and passes.
        if (word == (*it)[1] &&
            std::find(kColourNames.begin(), kColourNames.end(), word) != kColourNames.end())
            return "colour name \"" + word + "\"";
    }
    if (std::regex_search(line, pixelSize)) return "type size as a number";
    if (std::regex_search(line, elevation)) return "elevation as a number";
    if (spacingAsNumber(line)) return "spacing as a number";
    // The empty string means that nothing was found; both tests below decide by empty().
    return {};
}

// Room that clears one control's own part (a floating label, an indicator) rather than a step of
// the layout. Each is written once, so it stays a number, named here with what it clears; a
// change to the line shows up as a fault until it is looked at again.
struct OneOff {
    // Path relative to the mobile folder, in the form the screen test builds for its reports.
    const char* file;
    // The whole line without its surrounding blanks, compared exactly.
    const char* line;
};
// Changing a value here takes two edits. With "topPadding: 28" in SecretField.qml the screen test
// reports the new line as a spacing number and the entry for 26 as gone.
constexpr OneOff kOneOffs[] = {
    {"settings/SecretField.qml", "topPadding: 26"},               // the label above the text
    {"settings/MobileSettingsPage.qml", "Layout.rightMargin: 56"}, // the switch beside the text
    {"studio/WrapSheet.qml", "rightPadding: 40"},                  // the tick at the row's end
};

std::string trimmed(const std::string& line) {
    // Indentation is removed so that a one-off still matches when its block is nested deeper.
    const auto first = line.find_first_not_of(" \t");
    // A blank line has no first character to start from, and substr would throw on npos.
    if (first == std::string::npos) return {};
    // A carriage return at the end is dropped as well, so files with Windows line ends still match
    // their one-offs.
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// Pins the rules of literalIn from both sides. A pattern made wider or narrower should fail here
// on a named example before it shows up as odd reports from the real screens.
TEST(QmlTheme, FindsLiteralsAndLetsTokensThrough) {
    struct Case {
        const char* line;
        bool flagged;
    };
    // Many entries sit just on one side of a limit: spacing 2 passes and 2.5 does not, and
    // "topMargin: -2" passes while "margins: -6 * opacity" does not. A new pattern needs an
    // example of each kind.
    const Case cases[] = {
        {R"(color: "#047857")", true},
        {R"(border.color: '#fff')", true},
        {R"(property color accent: "#80FF0000")", true},
        {R"(text: "<font color='#B91C1C'>" + value)", true},
        {R"(color: Qt.rgba(0, 0, 0, 0.12))", true},
        {R"(color: Qt.hsla(0.5, 0.5, 0.5, 1))", true},
        {R"(color: sheet.Material.color(Material.Red))", true},
        {R"(color: "white")", true},
        {R"(color: down ? "black" : AppTheme.surface)", true},
        {R"(font.pixelSize: 12)", true},
        {R"(font.pixelSize: big ? AppTheme.fontTitle : 15)", true},
        {R"(minimumPixelSize: 10)", true},
        {R"(font { pixelSize: 13; bold: true })", true},
        {R"(color: AppTheme.gain)", false},
        {R"(color: "transparent")", false},
        {R"(color: Qt.alpha(AppTheme.primary, 0.12))", false},
        {R"(color: Qt.tint(Material.backgroundColor, AppTheme.primarySelected))", false},
        {R"(font.pixelSize: AppTheme.fontDisplay - 6 * progress)", false},
        {R"(font.pixelSize: AppTheme.fontBody)", false},
        {R"(Material.elevation: 2)", true},
        {R"(Material.elevation: y > 8 ? AppTheme.elevationFloating : 0)", true},
        {R"(Material.elevation: y > 8 ? AppTheme.elevationFloating : AppTheme.elevationFlat)", false},
        {R"(font.pixelSize: AppTheme.fontDisplay - 6 * Math.min(1, y / 48))", false},
        {R"(readonly property real line: font.pixelSize * 1.4)", false},
        {R"(text: "Red")", false},
        {R"(tone === "gain")", false},
        {R"(objectName: "colour#1")", false},
        {R"(width: 12 // not "#123456" nor "white")", false},
        {R"(source: "https://example.org/a#b")", false},
        {R"(spacing: 8)", true},
        {R"(spacing: 2.5)", true},
        {R"(rowSpacing: 4)", true},
        {R"(anchors.margins: 16)", true},
        {R"(anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter })", true},
        {R"(Layout.topMargin: 12)", true},
        {R"(topPadding: 26)", true},
        {R"(property real padding: 14)", true},
        {R"(rightPadding: searching ? 44 : AppTheme.spacingM)", true},
        {R"(spacing: wide ? AppTheme.spacingL : 6)", true},
        {R"(anchors.margins: -6 * opacity)", true},
        {R"(spacing: 0)", false},
        {R"(spacing: 2)", false},
        {R"(Layout.margins: 1)", false},
        {R"(anchors { right: parent.right; top: parent.top; topMargin: -2 })", false},
        {R"(spacing: AppTheme.spacingS)", false},
        {R"(anchors.margins: -AppTheme.spacingTight * opacity)", false},
        {R"(leftPadding: icon.x + icon.width + AppTheme.spacingS)", false},
        {R"(x: parent.leftPadding + 12)", false},
        {R"(width: 24; height: 24)", false},
        {R"(// spacing: 16)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!literalIn(c.line).empty(), c.flagged) << c.line << " -> " << literalIn(c.line);
}

// Checks the real screens line by line, gathers the faults of all files and fails once at the end,
// so that one run gives the whole list.
TEST(QmlTheme, ScreensWriteNoColourTypeSizeElevationOrSpacing) {
    const std::filesystem::path screens = std::filesystem::path(KESTROW_SOURCE_DIR) / "mobile";
    std::vector<std::string> found;
    // The one-offs that were met, as pairs of file and line; what is left over after the walk is
    // out of date.
    std::set<std::pair<std::string, std::string>> oneOffsSeen;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(screens)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".qml" && ext != ".js")) continue;
        ++files;
        // Relative names keep the report the same on each machine and are what the one-off table
        // is matched against.
        const std::string name = std::filesystem::relative(entry.path(), screens).string();
        std::ifstream in(entry.path());
        std::string line;
        // Collected over the whole file, because the import and the first use of the theme stand
        // on different lines.
        bool readsTheme = false, importsTheme = false;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string what = literalIn(line);
            const bool oneOff = std::any_of(std::begin(kOneOffs), std::end(kOneOffs),
                                            [&](const OneOff& o) {
                                                return name == o.file && trimmed(line) == o.line;
                                            });
            // An excused line is recorded here and does not reach the fault list, whatever
            // literalIn said about it.
            if (oneOff) oneOffsSeen.emplace(name, trimmed(line));
            else if (!what.empty())
                found.push_back(name + ":" + std::to_string(number) + ": " + what + ": " + line);
            // Searched without the comment, so a file that merely mentions AppTheme in one does
            // not need the import.
            readsTheme = readsTheme || withoutComment(line).find("AppTheme.") != std::string::npos;
            // The import has to be the whole line: with a version or an alias after it, the file
            // would count as not importing the theme.
            importsTheme = importsTheme || line == "import Kestrow" || line == "import Kestrow.App";
        }
        // Without the import the singleton is undefined, which shows only once the file is loaded.
        if (ext == ".qml" && readsTheme && !importsTheme)
            found.push_back(name + ": reads AppTheme without importing Kestrow");
    }
    // An entry must be found in its own file. A deleted screen or an edited line therefore leaves
    // a fault until the table is brought up to date.
    for (const OneOff& o : kOneOffs)
        if (!oneOffsSeen.count({o.file, o.line}))
            found.push_back(std::string(o.file) + ": no longer has \"" + o.line +
                            "\"; drop it from the one-offs");
    // With no files read the fault list would be nearly empty for the wrong reason, so an empty
    // folder has to fail by itself.
    ASSERT_GT(files, 0u) << "no QML found under " << screens;
    std::string report;
    for (const std::string& f : found) report += f + "\n";
    EXPECT_TRUE(found.empty()) << "take these from AppTheme:\n" << report;
}

} // namespace
