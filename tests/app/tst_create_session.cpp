// The Create page's session: the request quota on the shared key, the run it starts and which
// run's outcome survives, sentence edits, and where it saves.

#include "ai/ai_client.h"
#include "ai/create_session.h"
#include "fake_chat_service.h"
#include "fake_scheduler.h"
#include "fake_secure_storage.h"
#include "reports/crash_reports.h"
#include "run/alpaca_credentials.h"
#include "scripted_runner.h"
#include "store/strategy_files.h"
#include "store/tree_provider.h"
#include "test_preferences.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kestrow;
using kestrow::fakes::FakeChatService;
using kestrow::testing::FakeSecureStorage;
using kestrow::testing::ScriptedRunner;
using kestrow::testing::TestPreferences;

namespace {

// Also expected when no key exists at all, although nothing is sent in that case.
const QString kRejected = QStringLiteral(
    "OpenAI rejected the API key. Add your own key in Settings (the gear at the top right of "
    "Create and Library).");

// The reply layout that the session parses: a fenced block with the code, then one line each for
// name and summary.
std::string strategyReply(const std::string& code, const std::string& name) {
    return "```tembla\n" + code + "\n```\nNAME: " + name + "\nSUMMARY: A test strategy.";
}

// sharpe is pasted in as raw JSON, so "null" gives a real null. The drawdown is text while the
// annual return is a number, so both forms get read. The two dates are fixed, however many values
// are passed.
json::Object result(std::initializer_list<double> values, const char* sharpe = "1.25") {
    json::Array totals;
    for (double v : values)
        totals.push_back(v);
    json::Object figures = json::parse(std::string(R"({"annualizedreturn":12.5,"drawdown":"7.5",)") +
                                       R"("sharpe":)" + sharpe + "}")
                               .asObject();
    json::Object stack;
    stack.set("total_value", totals);
    json::Object out;
    out.set("date_time_y_axis", json::Array{"2020-01-02", "2024-12-31"});
    out.set("stack_plot_data", stack);
    out.set("other_data", figures);
    return out;
}

} // namespace

class TestCreateSession : public QObject {
    Q_OBJECT

    TestPreferences preferences_;
    // Optional, so that init can build a new object in place for each test and data row.
    std::optional<FakeSecureStorage> store_;
    std::optional<FakeChatService> chat_;
    std::optional<QTemporaryDir> folder_;
    std::optional<TreeProvider> trees_;
    std::optional<ScriptedRunner> runs_;
    std::optional<CreateSession> session_;
    FakeScheduler clock_;
    QString before_;

    // The request goes over HTTP to the fake service, so the end is announced by the callback
    // while the event loop runs. The flag is captured by reference and the wait keeps it alive.
    void generate(const QString& request) {
        bool ended = false;
        session_->generate(request, *trees_, [&ended] { ended = true; });
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, 20000));
    }

private slots:
    // Tests run inside a temporary folder because strategies are saved under relative paths. The
    // old directory is restored at the end, so the process is no longer in that folder when it is
    // removed.
    void initTestCase() { before_ = QDir::currentPath(); }
    void cleanupTestCase() { QDir::setCurrent(before_); }

    // The order matters. The address is set and the key variables are cleared before the client
    // and credentials are reset, so no key from the developer's environment gets in. The fake
    // scheduler is in place before the tree provider and the session are built, and the session
    // comes last because it takes the runner.
    void init() {
        preferences_.reset();
        store_.emplace();
        chat_.emplace();
        folder_.emplace();
        QDir::setCurrent(folder_->path());
        QDir().mkpath(QStringLiteral("strat_files"));
        QDir().mkpath(QStringLiteral("my_strat_files"));
        qputenv("KESTROW_OPENAI_URL", chat_->baseUrl().c_str());
        qputenv("HOME", folder_->path().toUtf8());
        qunsetenv("USERPROFILE");
        qunsetenv("OPENAI_API_KEY");
        qunsetenv("KESTROW_OPENAI_SHARED_KEY");
        AiClient::resetForTests();
        OpenAiCredentials::resetForTests();
        AlpacaCredentials::resetForTests();
        CrashReports::resetForTests();
        Scheduler::setInstance(&clock_);
        // The fixed day from which the expected backtest range is worked out.
        clock_.setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        trees_.emplace(nullptr);
        runs_.emplace();
        session_.emplace(nullptr, runs_->runner());
    }
    // Takes down in the reverse order of init: the session, then the trees, and the scheduler
    // last, so the fake clock is still there while both are being destroyed.
    void cleanup() {
        session_.reset();
        trees_.reset();
        Scheduler::setInstance(nullptr);
    }

    void sharedKeyAllowsFiftyRequestsPerRun_data() {
        QTest::addColumn<QByteArray>("ownKey");
        QTest::addColumn<QByteArray>("sharedKey");
        QTest::addColumn<int>("countBefore");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("countAfter");
        QTest::addColumn<int>("sent");

        // Request number 50 still goes out and brings the count to 50; the next row starts there
        // and is refused without being counted.
        QTest::newRow("shared key, 49 made") << QByteArray() << QByteArray("sk-shared") << 49
                                             << QString() << 50 << 1;
        QTest::newRow("shared key, 50 made") << QByteArray() << QByteArray("sk-shared") << 50
                                             << CreateSession::kQuotaText << 50 << 0;
        // An own key wins over the shared one and has no limit, but its requests are still
        // counted, hence 51.
        QTest::newRow("own key, 50 made") << QByteArray("sk-own") << QByteArray("sk-shared") << 50
                                          << QString() << 51 << 1;
        // The limit is checked before the key is looked for: with neither key, the quota text
        // comes up at 50.
        QTest::newRow("no key anywhere, 50 made")
            << QByteArray() << QByteArray() << 50 << CreateSession::kQuotaText << 50 << 0;
        // Below the limit the request is counted first, then fails for want of a key, so the count
        // is 1 with nothing sent.
        QTest::newRow("no key anywhere") << QByteArray() << QByteArray() << 0 << kRejected << 1 << 0;
    }
    void sharedKeyAllowsFiftyRequestsPerRun() {
        QFETCH(QByteArray, ownKey);
        QFETCH(QByteArray, sharedKey);
        QFETCH(int, countBefore);
        QFETCH(QString, error);
        QFETCH(int, countAfter);
        QFETCH(int, sent);

        // An empty column leaves the variable unset, as init left it.
        if (!ownKey.isEmpty()) qputenv("OPENAI_API_KEY", ownKey);
        if (!sharedKey.isEmpty()) qputenv("KESTROW_OPENAI_SHARED_KEY", sharedKey);
        for (int i = 0; i < countBefore; ++i)
            trees_->countAiRequest();
        // Queued in each row; where the request is refused it just stays unused, and the count of
        // bodies shows that.
        chat_->addCompletion(FakeChatService::reply(strategyReply("Strategy([Asset(\"SPY\")])", "S")));

        generate(QStringLiteral("  all in the index  "));
        QCOMPARE(session_->error(), error);
        QCOMPARE(trees_->aiRequestCount(), countAfter);
        QCOMPARE(int(chat_->completionBodies().size()), sent);
        QCOMPARE(session_->hasStrategy(), error.isEmpty());
        QVERIFY(!session_->busy());
    }

    void runCoversFiveYearsEndingTwoDaysAgo() {
        qputenv("OPENAI_API_KEY", "sk-own");
        // Three identical replies: if the session asks again because of the unknown ticker, it
        // gets the same answer and the problem remains.
        for (int attempt = 1; attempt <= 3; ++attempt)
            chat_->addCompletion(FakeChatService::reply(
                strategyReply("Strategy([WeightEqual([Asset(\"ZZZZ\")])])", "Odd one")));
        generate(QStringLiteral("something odd"));
        QVERIFY(QTest::qWaitFor([this] { return runs_->calls.size() == 1; }, 5000));

        // The pass-through is gone, and a strategy with problems is run all the same.
        QCOMPARE(json::encode(*session_->strategy()),
                 std::string(R"({"id":"mFye1tuBkZZt3sf9T3br","step":"root","name":"Odd one",)"
                             R"("description":"A test strategy.","rebalance":"none",)"
                             R"("rebalance-corridor-width":0.1,"children":[)"
                             R"({"step":"asset","ticker":"ZZZZ","name":"ZZZZ"}]})"));
        QCOMPARE(session_->problems().size(), 1);
        QCOMPARE(runs_->calls.size(), std::size_t(1));
        const json::Object request = runs_->calls[0].request;
        // Today is 5 March 2024. The end is two days earlier, 3 March, but the five years are
        // counted from today, so the start is 5 March 2019 and not the third. No Alpaca key is
        // stored, so both key fields are empty.
        QCOMPARE(json::encode(request.get("params")),
                 std::string(R"({"from":"2019-03-05","to":"2024-03-03","initial_cash":"10000",)"
                             R"("apikey":"","apisecret":""})"));
        // The run gets a copy with equal content, so later edits cannot change a request that is
        // under way.
        QVERIFY(!request.get("data").asObject().same(*session_->strategy()));
        QCOMPARE(json::encode(request.get("data")), json::encode(*session_->strategy()));
        QVERIFY(session_->running());

        runs_->fail(BacktestException("the strategy has no price history"), 0);
        QVERIFY(!session_->running());
        QCOMPARE(session_->backtestError(), QStringLiteral("the strategy has no price history"));
    }

    void onlyTheLatestRunSurvives_data() {
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older ends first") << true << false;
        QTest::newRow("newer ends first") << false << false;
        QTest::newRow("older fails last") << false << true;
    }
    void onlyTheLatestRunSurvives() {
        QFETCH(bool, olderEndsFirst);
        QFETCH(bool, olderFails);

        qputenv("OPENAI_API_KEY", "sk-own");
        chat_->addCompletion(FakeChatService::reply(strategyReply("Strategy([Asset(\"SPY\")])", "S")));
        generate(QStringLiteral("index"));
        QVERIFY(QTest::qWaitFor([this] { return runs_->calls.size() == 1; }, 5000));
        // Generating has already started one run; this starts a second while the first is
        // unanswered, hence run id 2.
        session_->backtest();
        QVERIFY(QTest::qWaitFor([this] { return runs_->calls.size() == 2; }, 5000));
        QCOMPARE(session_->runId(), 2);

        // Index 0 is the older run. Its values 1 and 2 look nothing like the newer ones, so a
        // result that slipped through would be noticed.
        const auto endOlder = [&] {
            if (olderFails)
                runs_->fail(BacktestException("older failure"), 0);
            else
                runs_->succeed(result({1, 2}), 0);
        };
        if (olderEndsFirst) {
            endOlder();
            // The older answer may neither end the running state nor be stored, as the newer run
            // is still out.
            QVERIFY(session_->running());
            QVERIFY(!session_->latestBacktest());
        }
        // A null Sharpe figure has to be read as 0.
        runs_->succeed(result({10000, 10500, 11000}, "null"), 1);
        QVERIFY(!session_->running());
        if (!olderEndsFirst) endOlder();

        // In the last row the older run fails after the newer one has succeeded; its message must
        // not appear.
        QVERIFY(session_->backtestError().isEmpty());
        const CreateBacktest& run = *session_->latestBacktest();
        QCOMPARE(run.values, (QList<double>{10000, 10500, 11000}));
        QCOMPARE(run.sharpe, 0.0);
        QCOMPARE(run.annualReturn, 12.5);
        QCOMPARE(run.drawdown, 7.5);
        QCOMPARE(run.start.date(), QDate(2020, 1, 2));
        QCOMPARE(run.end.date(), QDate(2024, 12, 31));
    }

    void savesToOneFileUntilTheNextRequest() {
        qputenv("OPENAI_API_KEY", "sk-own");
        chat_->addCompletion(FakeChatService::reply(strategyReply("Strategy([Asset(\"SPY\")])", "Index: core")));
        generate(QStringLiteral("index"));

        // Attached after generating, so the one signal counted below comes from the save.
        QSignalSpy registryTold(&*trees_, &TreeProvider::changed);
        const QString first = session_->save(*trees_);
        // The colon in the name is not allowed in a file name and is dropped.
        QCOMPARE(first, QStringLiteral("my_strat_files/Index core.json"));
        QVERIFY(!session_->dirty());
        QVERIFY(trees_->all_strats().contains(first.toStdString()));
        // The registry's listeners (the Library) hear of the new entry.
        QCOMPARE(registryTold.count(), 1);

        // An edit through the sentence changes the strategy and runs it again.
        std::optional<Part> tickerPart;
        // Keeps the last match; with a single asset in the strategy there is just that one.
        for (const Part& part : describeStrategy(*session_->strategy()))
            if (part.kind() == PartKind::ticker || part.kind() == PartKind::tickers) tickerPart = part;
        QVERIFY(tickerPart);
        // No value means the edit was accepted; a refused edit returns its reason.
        QCOMPARE(session_->edit(*tickerPart, QStringLiteral("QQQ")), std::nullopt);
        QVERIFY(session_->dirty());
        // One run from generating and one from the edit.
        QVERIFY(QTest::qWaitFor([this] { return runs_->calls.size() == 2; }, 5000));

        QCOMPARE(session_->save(*trees_), first);
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const json::Object saved = json::parse(file.readAll().toStdString()).asObject();
        QCOMPARE(json::encode(saved), json::encode(*session_->strategy()));
        QVERIFY(json::encode(saved).find("\"QQQ\"") != std::string::npos);
        QCOMPARE(json::encode(trees_->all_strats().get(first.toStdString())), json::encode(saved));
        // Equal but not the same object: the registry holds its own copy, so an edit that has not
        // been saved does not show up there.
        QVERIFY(!trees_->all_strats().get(first.toStdString()).asObject().same(*session_->strategy()));

        // A new request forgets the file: the same name now takes the next free one.
        chat_->addCompletion(FakeChatService::reply(strategyReply("Strategy([Asset(\"TLT\")])", "Index: core")));
        generate(QStringLiteral("bonds"));
        QCOMPARE(session_->save(*trees_), QStringLiteral("my_strat_files/Index core 2.json"));

        // Only forbidden characters: a readable name instead.
        chat_->addCompletion(FakeChatService::reply(strategyReply("Strategy([Asset(\"TLT\")])", "???")));
        generate(QStringLiteral("bonds again"));
        // Nothing usable is left of the name, so two words and four hex digits are put together.
        // They differ from run to run, which is why a pattern is matched.
        QVERIFY(QRegularExpression(QStringLiteral("^my_strat_files/[a-z]+-[a-z]+-[0-9a-f]{4}\\.json$"))
                    .match(session_->save(*trees_))
                    .hasMatch());
    }

    void editWithoutAStrategyChangesNothing() {
        const json::Object other = json::parse(R"({"step":"root","children":[]})").asObject();
        // The part belongs to an object outside the session, so the edit could reach it even with
        // no strategy; the session has to refuse first, and neither mark itself changed nor start
        // a run.
        const Part part("x", PartKind::number, other, std::string("window-days"));
        QCOMPARE(session_->edit(part, QStringLiteral("5")), QStringLiteral("nothing to edit"));
        QVERIFY(!session_->dirty());
        QVERIFY(runs_->calls.empty());
    }
};

QTEST_GUILESS_MAIN(TestCreateSession)
#include "tst_create_session.moc"
