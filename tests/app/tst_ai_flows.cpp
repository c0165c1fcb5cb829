// The AI conversations, driven against the fake chat service: what is fed back after each
// unusable reply, when the flow gives up, and what the proposal and the answer carry.

#include "ai/ai_client.h"
#include "ai/ai_flows.h"
#include "run_fixture.h"
#include "tables/all_symbols.h"
#include "reports/crash_reports.h"
#include "fake_chat_service.h"
#include "fake_secure_storage.h"
#include "test_preferences.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kestrow;
using kestrow::ai::AiAnswer;
using kestrow::ai::AiMode;
using kestrow::ai::AiProposal;
using kestrow::ai::Outcome;
using kestrow::fakes::FakeChatService;
using kestrow::testing::FakeSecureStorage;
using kestrow::testing::TestPreferences;

namespace {

// The test rows spell out this name and summary again in their expected outcomes, so a change here
// has to be made there too.
const QString kClean = QStringLiteral(
    "```tembla\nStrategy([WeightEqual([Asset(\"SPY\"), Asset(\"TLT\")])])\n```\n"
    "NAME: Stocks and bonds\nSUMMARY: Half in stocks, half in bonds.");
// Readable but with a ticker the app does not list: this reply yields a proposal that carries a
// problem, not an error. That difference decides what the third attempt returns.
const QString kUnknownTicker = QStringLiteral(
    "```tembla\nStrategy([Asset(\"ZZZZ\")])\n```\nNAME: Mystery\nSUMMARY: One odd ticker.");
const QString kNoStrategy = QStringLiteral("Sorry, I would rather not.");
// The bare fence, without the word tembla, is still recognised: the complaint expected for this
// reply is about the argument missing from Asset(), not about a missing strategy.
const QString kNotReadable = QStringLiteral("```\nStrategy([Asset()])\n```");
// Starts with a full stop because it is appended directly to the list of problems.
const QString kFeedbackEnd = QStringLiteral(". Fix it and answer again in the same form.");

struct Sent {
    QString role;
    QString text;
};

// The conversation of one recorded completion request.
QList<Sent> conversation(const std::string& body) {
    QList<Sent> out;
    // Expects each message's content to be an array of parts and reads the first part only, so
    // text in a second part would go unnoticed by the tests.
    for (const json::Value& message : json::parse(body).asObject().get("messages").asArray()) {
        const json::Object m = message.asObject();
        out.append({QString::fromStdString(json::textOf(m, "role")),
                    QString::fromStdString(
                        json::textOf(m.get("content").asArray().at(0).asObject(), "text"))});
    }
    return out;
}

// Turns a callback-style request into a blocking call by running the event loop until the outcome
// arrives. A start function that calls back at once works too, since the condition is checked
// before any waiting.
template <class T> Outcome<T> waitFor(std::function<void(ai::Then<T>)> start) {
    std::optional<Outcome<T>> result;
    // The callback writes into a local variable by reference, so this function must not return
    // before it has fired. The timeout therefore ends the process with qFatal instead of
    // returning; QFAIL would not do here, as it returns without a value.
    start([&result](Outcome<T> outcome) { result = std::move(outcome); });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 20000))
        qFatal("no answer within 20 s");
    return *result;
}

// Flattens success and failure into one string, so a data row can state either as its expected
// outcome. get() throws the AiError of a failed request, which becomes text starting with
// "AiError: ". A proposal without problems ends in "problems=" with nothing after it.
QString describe(const Outcome<AiProposal>& outcome) {
    try {
        const AiProposal& proposal = outcome.get();
        QStringList problems;
        for (const std::string& p : proposal.problems)
            problems << QString::fromStdString(p);
        // The four values go into a single arg() call, which replaces all markers in one pass; a
        // percent sign inside a name or description is not taken for another marker.
        return QStringLiteral("name=%1; id=%2; description=%3; problems=%4")
            .arg(QString::fromStdString(json::textOf(proposal.tree, "name")),
                 QString::fromStdString(json::textOf(proposal.tree, "id")),
                 QString::fromStdString(json::textOf(proposal.tree, "description")),
                 problems.join(QStringLiteral(" | ")));
    } catch (const AiError& error) {
        return QStringLiteral("AiError: ") + QString::fromStdString(error.message());
    }
}

} // namespace

// Each test queues replies in the fake service, runs one or more requests to their end, then
// checks both the outcome and the request bodies the service recorded.
class TestAiFlows : public QObject {
    Q_OBJECT

    TestPreferences preferences_;
    // Held as optionals so that init() can build new ones with emplace(), which destroys the
    // previous object first.
    std::optional<FakeSecureStorage> store_;
    std::optional<FakeChatService> chat_;
    QTemporaryDir folder_; // the support folder, with its example strategy
    // The working directory to go back to. It is restored before folder_ is destroyed, because
    // some systems cannot delete a directory that a process is working in.
    QString before_;

    // Appends to the queue without clearing it, so replies left unused by an earlier request in
    // the same test would be served first. Tests that call this several times use up each batch
    // before adding the next.
    void script(const QStringList& replies) {
        for (const QString& reply : replies)
            chat_->addCompletion(FakeChatService::reply(reply.toStdString()));
    }

    // Runs a whole strategy request, with all its retries. attempts, if given, collects the
    // attempt numbers in the order they are reported; the pointer stays valid because waitFor()
    // blocks. The spaces around the request text are deliberate: the prompts checked below contain
    // it trimmed.
    Outcome<AiProposal> ask(AiMode mode, const json::Object& current, QList<int>* attempts = nullptr) {
        return waitFor<AiProposal>([&](ai::Then<AiProposal> done) {
            askForStrategy(current, mode, [attempts](int n) { if (attempts) attempts->append(n); },
                           "  bonds and stocks  ", done);
        });
    }

private slots:
    // Sets up a working directory with its own example strategy. The prompt check below looks for
    // this QQQ strategy, so the text written here and the text expected there must agree.
    void initTestCase() {
        before_ = QDir::currentPath();
        QDir(folder_.path()).mkpath(QStringLiteral("lib"));
        QFile example(folder_.filePath(QStringLiteral("lib/core_strat.txt")));
        QVERIFY(example.open(QIODevice::WriteOnly));
        example.write("Strategy([Asset(\"QQQ\")])\n");
        example.close();
        QDir::setCurrent(folder_.path());
    }
    void cleanupTestCase() { QDir::setCurrent(before_); }

    // Runs before each test function and also before each data row. A new chat service means an
    // empty record, which is why tests can take completionBodies()[0] as their own first request.
    void init() {
        preferences_.reset();
        store_.emplace();
        chat_.emplace();
        // The service has to exist by now, since its address is only known from the object. The
        // resets below clear process-wide state that would otherwise carry over between tests.
        qputenv("KESTROW_OPENAI_URL", chat_->baseUrl().c_str());
        qputenv("OPENAI_API_KEY", "sk-flow-test");
        AiClient::resetForTests();
        OpenAiCredentials::resetForTests();
        CrashReports::resetForTests();
    }

    // A request gets at most three attempts. feedback holds one entry fewer than the requests
    // sent, since the last reply is not answered. The expected id is the same in the four rows
    // that succeed, however many attempts they took.
    void strategyRequestIsRetriedWithTheProblems_data() {
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QStringList>("feedback"); // the user messages after each reply
        QTest::addColumn<QString>("outcome");

        // Used both as feedback and as the problem left on the final proposal, so the wording must
        // be the same in the two places.
        const QString tickers = QStringLiteral(
            "these tickers are not in the app's ticker list, so use other tickers instead: ZZZZ");
        const QString noStrategy = QStringLiteral("it does not parse: the reply has no Strategy(...)");
        const auto feedback = [&](const QString& problems) {
            return "That strategy cannot be backtested: " + problems + kFeedbackEnd;
        };
        QTest::newRow("no strategy text, then a clean reply")
            << QStringList{kNoStrategy, kClean} << QStringList{feedback(noStrategy)}
            << "name=Stocks and bonds; id=mFye1tuBkZZt3sf9T3br; "
               "description=Half in stocks, half in bonds.; problems=";
        QTest::newRow("unknown ticker, then a clean reply")
            << QStringList{kUnknownTicker, kClean} << QStringList{feedback(tickers)}
            << "name=Stocks and bonds; id=mFye1tuBkZZt3sf9T3br; "
               "description=Half in stocks, half in bonds.; problems=";
        QTest::newRow("an evaluation error is fed back too")
            << QStringList{kNotReadable, kClean}
            << QStringList{feedback("it does not parse: Asset() is missing an argument")}
            << "name=Stocks and bonds; id=mFye1tuBkZZt3sf9T3br; "
               "description=Half in stocks, half in bonds.; problems=";
        // With no attempt left, the error names the problem of the last reply, not that of the
        // second one. There is no third feedback message.
        QTest::newRow("three unreadable replies")
            << QStringList{kNoStrategy, kNotReadable, kNoStrategy}
            << QStringList{feedback(noStrategy),
                           feedback("it does not parse: Asset() is missing an argument")}
            << "AiError: The AI did not write a strategy the app can read "
               "(the reply has no Strategy(...)).";
        // An unknown ticker does not void the last attempt: the proposal is handed over with its
        // problem attached. Only the third reply's problems are listed, not those of the
        // unreadable second one.
        QTest::newRow("three replies with problems give the third")
            << QStringList{kUnknownTicker, kNoStrategy, kUnknownTicker}
            << QStringList{feedback(tickers), feedback(noStrategy)}
            << "name=Mystery; id=mFye1tuBkZZt3sf9T3br; description=One odd ticker.; problems=" +
                   tickers;
    }
    void strategyRequestIsRetriedWithTheProblems() {
        QFETCH(QStringList, replies);
        QFETCH(QStringList, feedback);
        QFETCH(QString, outcome);

        script(replies);
        QList<int> attempts;
        QCOMPARE(describe(ask(AiMode::create, json::Object(), &attempts)), outcome);

        const auto bodies = chat_->completionBodies();
        // One request to start with and one more per feedback message: two messages of feedback
        // mean three requests, and the attempts reported must then be 1, 2, 3.
        const int sent = int(feedback.size()) + 1;
        QCOMPARE(int(bodies.size()), sent);
        QCOMPARE(attempts, (QList<int>{1, 2, 3}).mid(0, sent));
        // Each request repeats the whole conversation: two messages more per failed attempt.
        const QList<Sent> last = conversation(bodies.back());
        // The system message and the request come first, then a reply and its feedback for each
        // failed attempt: with two failures 2 + 2 * 2 = 6. Checking the size here also keeps the
        // indexes below in range.
        QCOMPARE(last.size(), 2 + 2 * feedback.size());
        QVERIFY(last[0].text.contains(QStringLiteral("An example strategy:\n```tembla\n"
                                                     "Strategy([Asset(\"QQQ\")])\n```\n")));
        QCOMPARE(last[1].text, QStringLiteral("Write a new strategy:\nbonds and stocks\n"));
        // Pair i starts at index 2 + 2 * i, so the second failed reply is at 4 and its feedback at
        // 5. The final reply is absent, because the last request was sent before it came.
        for (qsizetype i = 0; i < feedback.size(); ++i) {
            QCOMPARE(last[2 + 2 * i].role, QStringLiteral("assistant"));
            QCOMPARE(last[2 + 2 * i].text, replies[i]);
            QCOMPARE(last[3 + 2 * i].role, QStringLiteral("user"));
            QCOMPARE(last[3 + 2 * i].text, feedback[i]);
        }
    }

    // The clean reply comes third, so this also shows that the last permitted attempt can still
    // succeed.
    void assetsAreNamedFromTheDirectory() {
        script({kUnknownTicker, kUnknownTicker, kClean});
        const AiProposal proposal = ask(AiMode::create, json::Object()).get();
        QStringList names;
        // Two levels down: the root's first child is the WeightEqual step, and the assets are its
        // children.
        for (const json::Value& child : proposal.tree.get("children").asArray()[0]
                                            .asObject().get("children").asArray())
            names << QString::fromStdString(json::textOf(child.asObject(), "name"));
        // The expected names are looked up in the app's own symbol table, so a changed name there
        // does not break the test. Both symbols must be in the table, as the result is
        // dereferenced unchecked.
        const QString spy = QString::fromStdString(std::string(*All_symbols().nameFor("SPY")));
        const QString tlt = QString::fromStdString(std::string(*All_symbols().nameFor("TLT")));
        QCOMPARE(names, (QStringList{spy, tlt}));
        QCOMPARE(proposal.code, "Strategy([WeightEqual([Asset(\"SPY\"), Asset(\"TLT\")])])");

        script({kUnknownTicker, kUnknownTicker, kUnknownTicker});
        const AiProposal odd = ask(AiMode::create, json::Object()).get();
        // A ticker the directory does not know is shown under its own symbol, so the asset still
        // has a name.
        QCOMPARE(json::textOf(odd.tree.get("children").asArray()[0].asObject(), "name"), "ZZZZ");
    }

    // In change mode the strategy keeps its identity: the reply's "Renamed" is ignored and the id
    // stays, while the SUMMARY line replaces the description.
    void changeModeKeepsTheNameAndTheId() {
        json::Object current = json::parse(
            R"({"id":"user-id-7","step":"root","name":"My plan","description":"Old words",)"
            R"("children":[{"step":"asset","ticker":"QQQ","name":"Invesco QQQ"}]})").asObject();
        script({QStringLiteral("```tembla\nStrategy([Asset(\"SPY\")])\n```\nNAME: Renamed\n"
                               "SUMMARY: All in the index.")});
        QCOMPARE(describe(ask(AiMode::change, current)),
                 QStringLiteral("name=My plan; id=user-id-7; description=All in the index.; problems="));
        // The current tree reaches the AI as strategy text, with the asset reduced to its ticker;
        // its display name and the old description are not in this message.
        const QList<Sent> sent = conversation(chat_->completionBodies()[0]);
        QCOMPARE(sent[1].text, QStringLiteral("Here is my current strategy, \"My plan\":\n```tembla\n"
                                              "Strategy([Asset(\"QQQ\")])\n```\nChange it as follows, "
                                              "keeping everything I do not mention as it is:\n"
                                              "bonds and stocks\n"));

        // No SUMMARY keeps the description; no NAME outside change mode gives a readable name.
        script({QStringLiteral("Strategy([Asset(\"SPY\")])")});
        QCOMPARE(describe(ask(AiMode::change, current)),
                 QStringLiteral("name=My plan; id=user-id-7; description=Old words; problems="));
        // The reply has neither a fence nor a NAME line and is still accepted. The generated name
        // is checked by its shape, two words and four hexadecimal digits, as in
        // "quiet-river-0a1f".
        script({QStringLiteral("Strategy([Asset(\"SPY\")])")});
        const AiProposal created = ask(AiMode::create, json::Object()).get();
        QVERIFY(QRegularExpression(QStringLiteral("^[a-z]+-[a-z]+-[0-9a-f]{4}$"))
                    .match(QString::fromStdString(json::textOf(created.tree, "name")))
                    .hasMatch());
    }

    void serviceFailureEndsTheRequestAtOnce() {
        // The good reply queued behind the failure would be served if the flow tried again. One
        // recorded request proves that a service error, unlike an unusable reply, is not retried.
        chat_->addCompletion({401, FakeChatService::errorBody("bad key")});
        script({kClean});
        QCOMPARE(describe(ask(AiMode::create, json::Object())),
                 QStringLiteral("AiError: OpenAI rejected the API key. Add your own key in Settings "
                                "(the gear at the top right of Create and Library)."));
        QCOMPARE(chat_->completionBodies().size(), std::size_t(1));
    }

    // Refused before it is read, like a strategy file of that size, and not fed back.
    void anAnswerTooLargeToBeAStrategyIsRefusedUnread() {
        // The text starts with a valid strategy, so only its size can cause the refusal. It is 34
        // characters over 4 * 1024 * 1024, which rounds to 4.0 MB; that is why the message shows
        // the same figure for the answer and for the limit.
        const QString huge = QStringLiteral("Strategy([Asset(\"SPY\")])\nSUMMARY: ") +
                             QString(4 * 1024 * 1024, QLatin1Char('x'));
        script({huge, kClean});
        QCOMPARE(describe(ask(AiMode::create, json::Object())),
                 QStringLiteral("AiError: The AI's answer is 4.0 MB, too large for a strategy "
                                "(at most 4.0 MB)."));
        QCOMPARE(chat_->completionBodies().size(), std::size_t(1));
    }

    // outcome joins the answer's text, action label and action request with "|", and "-" stands
    // for a part that is absent. promptEnd only has to occur somewhere in the system message,
    // despite its name.
    void questionCarriesTheResultsAndReadsTheAnswer_data() {
        QTest::addColumn<int>("results"); // 0 none, 1 fresh, 2 stale
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("promptEnd");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("before any run")
            << 0 << "It is a plain index fund."
            << "\n\nIt has not been backtested yet, so there are no results.\n"
            << "It is a plain index fund.|-|-";
        // The ACTION line is removed from the answer and split at its bar: the label comes before
        // it, the request to send after it.
        QTest::newRow("fresh results, with an action")
            << 1 << "It did well.\nACTION: Add bonds | Put 30% in TLT and the rest in SPY"
            << "Backtest results:\nPeriod: 2024-01-02 to 2024-01-04\n"
            << "It did well.|Add bonds|Put 30% in TLT and the rest in SPY";
        QTest::newRow("results older than the last edit")
            << 2 << "Fine."
            << "Backtest results of an EARLIER version: the strategy has been edited since and "
               "not run again. Say so if you use these numbers.\n"
            << "Fine.|-|-";
        // Once the ACTION line is taken out no text remains, and that counts as an empty answer
        // even though an action was given.
        QTest::newRow("only an action line")
            << 1 << "ACTION: Add bonds | Put 30% in TLT" << ""
            << "AiError: OpenAI sent back an empty answer.";
    }
    void questionCarriesTheResultsAndReadsTheAnswer() {
        QFETCH(int, results);
        QFETCH(QString, reply);
        QFETCH(QString, promptEnd);
        QFETCH(QString, outcome);

        QuestionSubject subject;
        subject.tree = json::parse(R"({"step":"root","name":"Index","children":[)"
                                   R"({"step":"asset","ticker":"SPY"}]})").asObject();
        // For 0 the results stay unset, which is how the prompt knows that there was no run; 1 and
        // 2 carry the same numbers and differ only in the stale flag.
        if (results) {
            ai::BacktestSeries series;
            // The lists run in parallel, one value per day, so they must have equal lengths. The
            // first and last day give the period quoted in the prompt.
            series.days = {"2024-01-02", "2024-01-03", "2024-01-04"};
            series.totals = {10000, 10100, 10200};
            series.spy = {10000, 10050, 10100};
            series.holdings = {{"SPY", {10000, 10100, 10200}}};
            series.stale = results == 2;
            subject.results = series;
        }
        chat_->addCompletion(FakeChatService::reply(reply.toStdString()));
        // An earlier exchange, sent as a question and an answer of its own. With the system
        // message and the new question that makes the four messages expected below.
        const std::vector<ai::AiTurn> turns{{"What is it?", {"An index fund.", {}, {}}}};
        const auto answer = waitFor<AiAnswer>([&](ai::Then<AiAnswer> done) {
            askAboutStrategy(subject, " And the risk? ", turns, done);
        });
        // get() throws for a failed answer, so exactly one of the two comparisons applies; a
        // success where the row expects an error fails on the text.
        try {
            const AiAnswer& a = answer.get();
            QCOMPARE(QStringLiteral("%1|%2|%3").arg(
                         QString::fromStdString(a.text),
                         QString::fromStdString(a.actionLabel.value_or("-")),
                         QString::fromStdString(a.actionRequest.value_or("-"))),
                     outcome);
        } catch (const AiError& error) {
            QCOMPARE("AiError: " + QString::fromStdString(error.message()), outcome);
        }
        const QList<Sent> sent = conversation(chat_->completionBodies()[0]);
        QCOMPARE(sent.size(), 4);
        QVERIFY(sent[0].text.contains(QStringLiteral("The strategy, \"Index\":\n```tembla\n"
                                                     "Strategy([Asset(\"SPY\")])\n```\n")));
        // On failure, prints the last 300 characters of the prompt.
        QVERIFY2(sent[0].text.contains(promptEnd), qPrintable(sent[0].text.right(300)));
        QCOMPARE(sent[1].text, QStringLiteral("What is it?"));
        QCOMPARE(sent[2].text, QStringLiteral("An index fund."));
        QCOMPARE(sent[3].text, QStringLiteral("And the risk?"));
    }

    // Builds the question's subject from the app's state objects instead of by hand, going from no
    // run, through a loaded result, to an edit that makes the result stale.
    void questionSubjectComesFromTheStateObjects() {
        testing::RunFixture f;
        QVERIFY(!questionSubject(*f.tree, *f.counter).results);

        // The path is built from the source directory because the working directory is now the
        // temporary folder, where a relative path would find nothing.
        QFile fixture(QStringLiteral(KESTROW_SOURCE_DIR "/tests/fixtures/run/series_result.json"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        f.counter->onDataLoaded(json::parse(fixture.readAll().toStdString()).asObject());
        // The first argument decides whether the results count as stale: false here gives fresh
        // results, and true further down gives the "EARLIER version" wording.
        f.tree->set_needs_backtest(false, false);
        const QuestionSubject subject = questionSubject(*f.tree, *f.counter);
        QVERIFY(subject.tree.same(f.tree->tree()));
        QVERIFY(subject.results);
        const ai::BacktestSeries& series = *subject.results;
        QCOMPARE(series.days, (std::vector<std::string>{"2024-03-01", "2024-03-04", "2024-03-05",
                                                         "2024-03-06"}));
        QCOMPARE(series.totals, (std::vector<double>{10000, 10000, 10100, 10200}));
        QCOMPARE(series.spy.size(), std::size_t(4));
        QCOMPARE(series.spy[0], 10000.0); // scaled to the initial cash
        QStringList holdings;
        for (const auto& [symbol, values] : series.holdings)
            holdings << QString::fromStdString(symbol);
        // Cash is listed as a holding next to the tickers.
        QVERIFY(holdings.contains(QStringLiteral("cash")) && holdings.contains(QStringLiteral("QQQ")));
        QCOMPARE(series.annualizedReturnPercent, std::optional<double>(12.5));
        QCOMPARE(series.sharpe, std::nullopt); // null in the result
        QVERIFY(!series.stale);

        // An edit after the run: the question says the numbers are older than the strategy.
        f.tree->set_needs_backtest(true, false);
        chat_->addCompletion(FakeChatService::reply("Fine."));
        // This form takes no subject. The prompt checked below still has the fixture's period, so
        // the subject comes from the current state objects, and f must outlive the request.
        const auto answer = waitFor<AiAnswer>([](ai::Then<AiAnswer> done) {
            askAboutStrategy("How did it do?", {}, done);
        });
        QCOMPARE(answer.get().text, std::string("Fine."));
        const QString system = conversation(chat_->completionBodies()[0])[0].text;
        QVERIFY(system.contains(QStringLiteral("Backtest results of an EARLIER version")));
        QVERIFY(system.contains(QStringLiteral("Period: 2024-03-01 to 2024-03-06\n")));
    }
};

// Runs the tests with a core application: the event loop that waitFor() needs, but no GUI. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestAiFlows)
#include "tst_ai_flows.moc"
