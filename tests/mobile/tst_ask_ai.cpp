// The Ask-AI page's state against the fake chat service: a change proposal reviewed, applied as
// one undo step and undone; a new strategy applied as a file of its own; answers with an action;
// which mode a request goes out in; errors and the shared-key quota.

#include "ai/ai_client.h"
#include "ask_ai/ask_ai_page.h"
#include "fake_chat_service.h"
#include "fake_secure_storage.h"
#include "reports/crash_reports.h"
#include "run/counter.h"
#include "state/mobile_nav.h"
#include "store/strategy_files.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "store_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <optional>

using namespace kestrow;
using kestrow::ai::AiMode;
using kestrow::fakes::FakeChatService;
using kestrow::fakes::FakeResponse;
using kestrow::testing::FakeSecureStorage;
using kestrow::testing::RecordingCloudCopy;
using kestrow::testing::StoreFolder;

namespace {

// 40 % SPY and 60 % TLT, as the user's own strategy.
const char* kOpenTree = R"({"id":"own-id","step":"root","name":"Core mix","description":"Old.",
    "rebalance":"none","rebalance-corridor-width":0.1,"children":[
    {"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"SPY","name":"SPDR S&P 500","weight":{"num":"40","den":100}},
        {"step":"asset","ticker":"QQQ","name":"Invesco QQQ","weight":{"num":"60","den":100}}]},
    {"step":"asset","ticker":"TLT","name":"iShares 20+ Year Treasury Bond"}]})";

// Builds a reply in the layout the page reads: a fenced tembla block, then a NAME line and a
// SUMMARY line. The summary ends up as the description of the applied strategy.
std::string strategyReply(const std::string& code, const std::string& name) {
    return "```tembla\n" + code + "\n```\nNAME: " + name + "\nSUMMARY: More stocks now.";
}

// Against the open tree this keeps the SPY and QQQ block and puts IEF in the place of TLT. Several
// tests use it as the stock answer to a strategy request; the name must not replace that of the
// open strategy.
const std::string kSixtyForty = strategyReply(
    "Strategy([\n    WeightSpecified([Weight(40, Asset(\"SPY\")), Weight(60, Asset(\"QQQ\"))]),\n"
    "    Asset(\"IEF\"),\n])",
    "Ignored in change mode");

// Flattens a model to one string per row, the cells joined by a bar in the order of `roles`, so a
// whole list can be compared in one check and a mismatch prints readably.
QStringList rowsOf(const KeyedListModel& model, const QStringList& roles) {
    QStringList out;
    for (const KeyedListModel::Row& row : model.rows()) {
        QStringList cells;
        for (const QString& role : roles)
            cells << row.values.value(role).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Turns each diff row into sign, depth and text: a positive kind at depth 0 with the text IEF
// becomes "+ 0 IEF". Unchanged rows start with a space, hence the two spaces before their depth.
QStringList diffOf(const MobileAskAiPageState& page) {
    QStringList out;
    for (const KeyedListModel::Row& row : page.diff().rows()) {
        const int kind = row.values.value(QStringLiteral("kind")).toInt();
        // The text is filled in last because arg() replaces the lowest marker it finds, and a
        // percent sign with a digit inside the text would be taken for one by a later call.
        out << QStringLiteral("%1 %2 %3")
                   .arg(kind > 0 ? "+" : kind < 0 ? "-" : " ")
                   .arg(row.values.value(QStringLiteral("depth")).toInt())
                   .arg(row.values.value(QStringLiteral("text")).toString());
    }
    return out;
}

// The first message's opening words tell a question from a strategy request.
QString kindOf(const std::string& body) {
    const std::string system = json::textOf(
        json::parse(body).asObject().get("messages").asArray().at(0).asObject()
            .get("content").asArray().at(0).asObject(), "text");
    // rfind with position 0 looks at the start only, so the same words further on do not count.
    // Any other opening is taken for a strategy request.
    return system.rfind("You discuss", 0) == 0 ? QStringLiteral("question")
                                               : QStringLiteral("strategy");
}

// The newest message closes the array, after the system text and any earlier turns, so this reads
// what the latest request asked for.
std::string lastUserMessage(const std::string& body) {
    const json::Array messages = json::parse(body).asObject().get("messages").asArray();
    return json::textOf(messages.at(messages.size() - 1).asObject().get("content").asArray().at(0)
                            .asObject(), "text");
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and does so
// again for every row of a _data table. Each run therefore gets its own folder, fakes and page.
// Requests leave the page over the address in the environment, reach the fake service and take the
// next scripted completion; time for the page's timers comes from the folder's clock, which moves
// only when a test advances it.
class TestAskAi : public QObject {
    Q_OBJECT

    std::optional<StoreFolder> folder_;
    // Held for its lifetime only: the tests here create and destroy it but never call it. The same
    // goes for the secure storage below.
    std::optional<RecordingCloudCopy> cloud_;
    std::optional<FakeSecureStorage> secrets_;
    std::optional<FakeChatService> chat_;
    // Optional so that a test can destroy the page in the middle of a request, as the closing test
    // does.
    std::optional<MobileAskAiPageState> page_;

    TreeProvider& trees() { return folder_->state<TreeProvider>(); }
    Undo& undo() { return folder_->state<Undo>(); }

    void openTree(const char* text) {
        trees().setTree(json::parse(text).asObject());
        folder_->clock.advance(0); // the start-up opening finds nothing to open
    }

    // Sends the text and waits until the request has ended (or was refused).
    void send(const QString& text) {
        // Set before ask() starts watching, so a change signal from filling in the prompt cannot
        // be mistaken for the request's progress.
        page_->setPrompt(text);
        ask([this] { page_->generate(); });
    }
    void ask(const std::function<void()>& start) {
        // The page must have been seen busy before an idle state counts as the end; otherwise a
        // change signal sent ahead of the request would finish the wait too early. A refused
        // request never becomes busy, so an error text ends the wait as well.
        bool wentOut = false;
        bool ended = false;
        auto watch = connect(&*page_, &MobileAskAiPageState::changed, this, [&] {
            if (page_->busy()) wentOut = true;
            else if (wentOut || !page_->error().isEmpty()) ended = true;
        });
        // Runs after the connection is made, so even a refusal signalled during this call is
        // noticed. A start function may also wait and check the busy page itself before it
        // returns.
        start();
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, 20000));
        disconnect(watch);
    }

private slots:
    void init() {
        folder_.emplace();
        cloud_.emplace();
        secrets_.emplace();
        chat_.emplace();
        // The fake must exist by now, as its address is known only once it has been created. The
        // variables are in place before the clients are reset and the page is built.
        qputenv("KESTROW_OPENAI_URL", chat_->baseUrl().c_str());
        // Whatever looks up HOME finds the current folder instead of the account's real home.
        qputenv("HOME", QDir::currentPath().toUtf8());
        qunsetenv("USERPROFILE");
        qputenv("OPENAI_API_KEY", "sk-own");
        qunsetenv("KESTROW_OPENAI_SHARED_KEY");
        // These objects outlive a single test, so without the resets a client, key or crash report
        // from the previous test would carry over.
        AiClient::resetForTests();
        OpenAiCredentials::resetForTests();
        CrashReports::resetForTests();
        page_.emplace();
    }
    void cleanup() {
        // Reverse order of init(): the page goes first, while the services and the folder state it
        // works with are still there.
        page_.reset();
        chat_.reset();
        secrets_.reset();
        cloud_.reset();
        folder_.reset();
    }

    void changeProposalIsAppliedAsOneUndoStep() {
        openTree(kOpenTree);
        const json::Object old = trees().tree();
        // Kept beside the object so that the undo check can compare the contents as well as the
        // identity: an edit made in place would pass same() but not this.
        const std::string oldText = json::encode(old);
        page_->open(false);
        QCOMPARE(page_->modeName(), QStringLiteral("change"));
        QCOMPARE(page_->hint(), QStringLiteral("Describe how to change “Core mix”, e.g. “add a "
                                               "bond hedge when the market falls”."));
        chat_->addCompletion(FakeChatService::reply(kSixtyForty));

        send(QStringLiteral("  swap the bonds for IEF  "));
        QVERIFY(page_->error().isEmpty());
        QVERIFY(page_->hasProposal());
        // The spaces around the typed text are gone, and the text has moved from the prompt to the
        // pending request.
        QCOMPARE(page_->pendingRequest(), QStringLiteral("swap the bonds for IEF"));
        QCOMPARE(page_->prompt(), QString());
        // The reply carries another name; changing a strategy keeps the one it has.
        QCOMPARE(page_->proposalName(), QStringLiteral("Core mix"));
        QCOMPARE(page_->applyText(), QStringLiteral("Apply and backtest"));
        QCOMPARE(page_->fieldHint(), QStringLiteral("Ask for something different…"));
        QCOMPARE(page_->problemsNote(), QString());
        QCOMPARE(kindOf(chat_->completionBodies().at(0)), QStringLiteral("strategy"));
        // The weighted block is the same on both sides, so only the exchange of TLT for IEF is
        // marked. Depth 1 lists the two assets within the block at depth 0.
        QCOMPARE(diffOf(*page_), (QStringList{"  0 Weight specified", "  1 SPY · 40%",
                                              "  1 QQQ · 60%", "+ 0 IEF", "- 0 TLT"}));
        QCOMPARE(trees().tree().same(old), true); // nothing changes before Apply

        Counter& counter = folder_->state<Counter>();
        // An old backtest result is put in place first, so that finding it empty after apply()
        // shows that applying threw it away.
        counter.set_other_data(json::parse(R"({"other_data":{"final_value":1.0}})").asObject());
        page_->apply();
        QCOMPARE(folder_->navigation.routes, QStringList{"pop"});
        QCOMPARE(folder_->state<MobileNav>().tab(), MobileTab::studio);
        QCOMPARE(folder_->navigation.snackBars,
                 QStringList{"Applied. Undo puts the old version back. (3 s)"});
        QVERIFY(counter.otherData().empty());
        QVERIFY(trees().needsBacktest() && trees().runNow());
        // One entry for the whole change, so a single undo below brings back everything: the
        // children and the description alike.
        QCOMPARE(undo().undoStack().size(), std::size_t(1));
        QVERIFY(undo().somethingChanged());
        const json::Object applied = trees().tree();
        QVERIFY(!applied.same(old));
        // The id survives although the reply holds none, while the description is taken over from
        // the SUMMARY line.
        QCOMPARE(json::textOf(applied, "id"), std::string("own-id"));
        QCOMPARE(json::textOf(applied, "description"), std::string("More stocks now."));
        QCOMPARE(trees().path(), QString()); // the same strategy, not a new file

        // Both flags are still set from applying. They are cleared by hand so that the check after
        // the undo proves that undoing asks for a backtest of its own.
        trees().set_needs_backtest(false, false);
        undo().undo_action();
        QVERIFY(trees().tree().same(old));
        QCOMPARE(json::encode(trees().tree()), oldText);
        QVERIFY(trees().needsBacktest() && trees().runNow());
        undo().redo_action();
        // Undo must bring back the very same object; for redo only equal contents are asked.
        QCOMPARE(json::encode(trees().tree()), json::encode(applied));
    }

    void newStrategyIsAppliedAsItsOwnFile() {
        // Takes the file name that the new strategy would get, to force the numbered one and to
        // show that the existing file is left alone.
        folder_->write(QStringLiteral("my_strat_files/Bonds safe.json"), "{\"name\":\"kept\"}");
        openTree(R"({"step":"root","name":"Empty","children":[]})");
        // An entry that does nothing, there only so that the empty undo history after apply()
        // means something: a new file must not be undone into the strategy that was open before.
        undo().add_action({[] {}, [] {}});
        page_->open(false);
        QCOMPARE(page_->modeName(), QStringLiteral("create"));
        QVERIFY(!page_->hasStrategy());
        page_->chooseMode(QStringLiteral("change")); // needs a strategy
        QCOMPARE(page_->modeName(), QStringLiteral("create"));
        chat_->addCompletion(FakeChatService::reply(
            strategyReply("Strategy([Group(\"Bonds\", [Asset(\"TLT\")])])", "Bonds: safe?")));

        send(QStringLiteral("hold bonds"));
        QCOMPARE(page_->applyText(), QStringLiteral("Create and backtest"));
        QCOMPARE(diffOf(*page_), (QStringList{"+ 0 Bonds", "+ 1 TLT"}));
        page_->apply();

        // The colon and the question mark of "Bonds: safe?" are dropped for the file name, giving
        // "Bonds safe"; that is taken, so " 2" is added. The name stored inside the file keeps its
        // punctuation.
        const QString path = QStringLiteral("my_strat_files/Bonds safe 2.json");
        QCOMPARE(trees().path(), path);
        QCOMPARE(folder_->read(QStringLiteral("my_strat_files/Bonds safe.json")),
                 QByteArray("{\"name\":\"kept\"}"));
        const json::Object saved = json::parse(folder_->read(path).toStdString()).asObject();
        QCOMPARE(json::encode(saved), json::encode(trees().tree()));
        QCOMPARE(json::textOf(saved, "name"), std::string("Bonds: safe?"));
        // The list of strategies must hold the open tree itself, not an equal copy, or a later
        // edit of one would not show in the other.
        QVERIFY(trees().all_strats().get(path.toStdString()).asObject().same(trees().tree()));
        QVERIFY(!undo().canUndo() && !undo().canRedo());
        QVERIFY(!undo().somethingChanged());
        QVERIFY(trees().needsBacktest() && trees().runNow());
        QCOMPARE(folder_->navigation.snackBars,
                 QStringList{"Created “Bonds: safe?”. Running the backtest… (3 s)"});
        QCOMPARE(folder_->navigation.routes, QStringList{"pop"});
    }

    void answersBuildTheConversationAndOfferTheirAction() {
        openTree(kOpenTree);
        page_->open(false);
        chat_->addCompletion(FakeChatService::reply(
            "It holds stocks and bonds.\nACTION: Add a bond hedge | Put 30% in TLT and the rest in SPY"));
        send(QStringLiteral("why did it drop in 2022?"));
        QCOMPARE(page_->modeName(), QStringLiteral("ask")); // moved by the question
        // An answered question leaves nothing pending, as it now stands in the conversation as a
        // turn.
        QCOMPARE(page_->pendingRequest(), QString());
        QCOMPARE(page_->hint(), QString());
        QVERIFY(!page_->explainChipShown());
        QCOMPARE(page_->fieldHint(), QStringLiteral("Ask a follow-up…"));
        const QStringList roles{"question", "answer", "actionLabel", "actionRequest", "showActions"};
        // The ACTION line is taken out of the answer and split at its bar: the first part labels
        // the button, the second is the request it sends.
        QCOMPARE(rowsOf(page_->turns(), roles),
                 QStringList{"why did it drop in 2022?|It holds stocks and bonds.|Add a bond "
                             "hedge|Put 30% in TLT and the rest in SPY|true"});

        // The action sends its request as a change; its buttons go while it is under way.
        chat_->addCompletion(FakeChatService::reply(kSixtyForty));
        // The checks sit inside the start function because the busy text and the hidden buttons
        // can only be seen before the reply is handled.
        ask([this] {
            page_->tryAction(QStringLiteral("Put 30% in TLT and the rest in SPY"));
            QVERIFY(QTest::qWaitFor([this] { return page_->busy(); }, 20000));
            QCOMPARE(page_->busyText(), QStringLiteral("Writing the strategy…"));
            QCOMPARE(rowsOf(page_->turns(), {"showActions"}), QStringList{"false"});
        });
        QCOMPARE(page_->modeName(), QStringLiteral("change"));
        QVERIFY(page_->hasProposal());
        QCOMPARE(rowsOf(page_->turns(), {"showActions"}), QStringList{"false"}); // under review
        const auto bodies = chat_->completionBodies();
        QCOMPARE(int(bodies.size()), 2);
        QCOMPARE(kindOf(bodies[1]), QStringLiteral("strategy"));
        // The full request goes out, not the short label on the button.
        QVERIFY(lastUserMessage(bodies[1]).find("Put 30% in TLT and the rest in SPY") !=
                std::string::npos);

        // Discard after a conversation goes back to asking, the conversation intact.
        page_->discard();
        QVERIFY(!page_->hasProposal());
        QCOMPARE(page_->modeName(), QStringLiteral("ask"));
        QCOMPARE(page_->pendingRequest(), QString());
        QCOMPARE(rowsOf(page_->turns(), {"showActions"}), QStringList{"true"});

        // The next question carries the earlier turn.
        chat_->addCompletion(FakeChatService::reply("Because rates rose."));
        send(QStringLiteral("and in 2023?"));
        const std::string third = chat_->completionBodies().at(2);
        // Four messages: the system text, the earlier question with its answer, and the new
        // question. The discarded change request adds nothing.
        QCOMPARE(int(json::parse(third).asObject().get("messages").asArray().size()), 4);
        // Only the newest turn shows its actions. The flag is true there although that answer
        // offers no ACTION line, so it tells the place in the conversation and not whether an
        // action exists.
        QCOMPARE(rowsOf(page_->turns(), {"question", "showActions"}),
                 (QStringList{"why did it drop in 2022?|false", "and in 2023?|true"}));
    }

    // A completion that takes longer than a minute keeps the page busy with its text and then
    // arrives; one that never comes ends at two minutes with our own words, sent once.
    void aSlowAnswerKeepsTheBusyTextUntilTheDeadline() {
        openTree(kOpenTree);
        page_->open(false);
        FakeResponse slow = FakeChatService::reply("Because rates rose.");
        // This delay is real time, while the page's deadline runs on the folder's clock. The test
        // can thus let 90 seconds pass for the page while the reply is still 1.5 seconds or less
        // away.
        slow.delay = std::chrono::milliseconds(1500);
        chat_->addCompletion(slow);
        ask([this] {
            page_->setPrompt(QStringLiteral("why did it drop in 2022?"));
            page_->generate();
            // Time may only be advanced once the service has the request, or the jump would not
            // count against a request that is under way.
            QVERIFY(QTest::qWaitFor([this] { return chat_->completionBodies().size() == 1; }, 5000));
            folder_->clock.advance(90'000);
            QVERIFY(page_->busy());
            QCOMPARE(page_->busyText(), QStringLiteral("Thinking about it…"));
        });
        QCOMPARE(page_->error(), QString());
        QCOMPARE(rowsOf(page_->turns(), {"answer"}), QStringList{"Because rates rose."});

        FakeResponse silent = FakeChatService::reply("too late");
        // Far longer than the test runs, so the deadline alone can end this request.
        silent.delay = std::chrono::hours(1);
        chat_->addCompletion(silent);
        ask([this] {
            page_->setPrompt(QStringLiteral("and in 2023?"));
            page_->generate();
            QVERIFY(QTest::qWaitFor([this] { return chat_->completionBodies().size() == 2; }, 5000));
            // Stops one millisecond short of the deadline. The short wait lets queued events run,
            // so a request ended too early would show here; the last millisecond must then end it.
            folder_->clock.advance(AiClient::kTotalDeadlineMs - 1);
            QTest::qWait(20);
            QCOMPARE(page_->busyText(), QStringLiteral("Thinking about it…"));
            folder_->clock.advance(1);
        });
        QCOMPARE(page_->error(), QStringLiteral("The AI service did not answer within 2 minutes."));
        QCOMPARE(int(chat_->completionBodies().size()), 2);
    }

    void requestModeFollowsTheSwitch_data() {
        QTest::addColumn<QString>("picked"); // empty: the switch was not touched
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentAs");
        QTest::addColumn<QString>("modeAfter");

        // With the switch untouched the wording decides, and a question mark is not enough: "can
        // you add TLT?" asks for a change. A mode the user picked wins over the wording, so "is
        // this good?" goes out as a strategy request under Change.
        QTest::newRow("question, switch untouched") << "" << "is this good?" << "question" << "ask";
        QTest::newRow("change request with a question mark")
            << "" << "can you add TLT?" << "strategy" << "change";
        QTest::newRow("question after picking Change")
            << "change" << "is this good?" << "strategy" << "change";
        QTest::newRow("Ask picked") << "ask" << "add gold" << "question" << "ask";
        QTest::newRow("New picked") << "create" << "why not gold?" << "strategy" << "create";
    }
    void requestModeFollowsTheSwitch() {
        QFETCH(QString, picked);
        QFETCH(QString, text);
        QFETCH(QString, sentAs);
        QFETCH(QString, modeAfter);

        openTree(kOpenTree);
        page_->open(false);
        if (!picked.isEmpty()) page_->chooseMode(picked);
        // The reply has to suit the mode under test: plain text answers a question, while a
        // strategy request needs a tembla block to end without an error.
        chat_->addCompletion(FakeChatService::reply(sentAs == QLatin1String("question")
                                                        ? std::string("An answer.")
                                                        : kSixtyForty));
        send(text);
        QCOMPARE(page_->modeName(), modeAfter);
        QCOMPARE(kindOf(chat_->completionBodies().at(0)), sentAs);
        QCOMPARE(page_->error(), QString());
    }

    void failuresAreShownAndTheRequestStays_data() {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("sent");
        // A rejected key gets the page's own advice in place of the service's message, while other
        // refusals pass that message on with the status. The tree with the unknown step fails
        // while the request is being written, so nothing is sent and its status is never used.
        QTest::newRow("key rejected") << kOpenTree << 401
            << "OpenAI rejected the API key. Add your own key in Settings (the gear at the top "
               "right of Create and Library)." << 1;
        QTest::newRow("service refuses") << kOpenTree << 400
            << "OpenAI request failed (400): Unknown model" << 1;
        QTest::newRow("a strategy that cannot be printed")
            << R"({"step":"root","name":"Odd","children":[{"step":"zz"}]})" << 200
            << "Something went wrong: cannot convert step zz to Tembla" << 0;
    }
    void failuresAreShownAndTheRequestStays() {
        QFETCH(QString, tree);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(int, sent);

        // The bytes from toUtf8() live until the end of this statement, which is long enough
        // because openTree() parses them before it returns.
        openTree(tree.toUtf8().constData());
        page_->open(false);
        chat_->addCompletion({status, FakeChatService::errorBody("Unknown model")});
        send(QStringLiteral("add gold"));
        QCOMPARE(page_->error(), error);
        QCOMPARE(int(chat_->completionBodies().size()), sent);
        // After a failure the text is kept as the pending request and the prompt is empty; a
        // request refused for the quota stays in the prompt instead.
        QCOMPARE(page_->pendingRequest(), QStringLiteral("add gold"));
        QCOMPARE(page_->prompt(), QString());
        QVERIFY(!page_->busy() && !page_->hasProposal());
        QCOMPARE(CrashReports::reports().size(), qsizetype(0)); // shown on the page only
    }

    void aTreeThatCannotBeCopiedEndsTheRequest() {
        openTree(kOpenTree);
        // JSON has no notation for NaN, so a tree holding one cannot be written out as text. The
        // value is set through a temporary object, and the test relies on that object sharing its
        // contents with the open tree.
        json::Object(trees().tree()).set("rebalance-corridor-width", std::nan(""));
        page_->open(false);
        send(QStringLiteral("add gold"));
        QVERIFY(page_->error().startsWith("Something went wrong: "));
        QVERIFY(!page_->busy());
        // The failure comes before anything is sent, and the page must not be left busy by it.
        QVERIFY(chat_->completionBodies().empty());
    }

    void sharedKeyAllowsFiftyRequestsPerRun_data() {
        QTest::addColumn<bool>("ownKey");
        QTest::addColumn<int>("countBefore");
        QTest::addColumn<bool>("refused");
        // The 50th request is the last one allowed: with 49 made the next goes out and brings the
        // count to 50, with 50 made it is refused and the count stays. A key of the user's own has
        // no such limit, though its requests are counted too.
        QTest::newRow("shared key, 49 made") << false << 49 << false;
        QTest::newRow("shared key, 50 made") << false << 50 << true;
        QTest::newRow("own key, 50 made") << true << 50 << false;
    }
    void sharedKeyAllowsFiftyRequestsPerRun() {
        QFETCH(bool, ownKey);
        QFETCH(int, countBefore);
        QFETCH(bool, refused);

        qputenv("KESTROW_OPENAI_SHARED_KEY", "sk-shared");
        // init() sets an own key, which takes precedence over the shared one, so it has to go for
        // the shared rows. The page already exists here, which works only as long as keys are
        // looked up later than that.
        if (!ownKey) qunsetenv("OPENAI_API_KEY");
        openTree(kOpenTree);
        page_->open(false);
        chat_->addCompletion(FakeChatService::reply(kSixtyForty));
        send(QStringLiteral("add gold"));
        // The first request provides a proposal, so that the last check can tell whether a refusal
        // leaves it standing.
        QVERIFY(page_->hasProposal());

        // Starts from the current count, so the request just made is included, and tops it up
        // without sending dozens of real ones.
        for (int i = trees().aiRequestCount(); i < countBefore; ++i)
            trees().countAiRequest();
        chat_->addCompletion(FakeChatService::reply(kSixtyForty));
        send(QStringLiteral("add silver"));
        QCOMPARE(page_->error(), refused ? MobileAskAiPageState::kQuotaText : QString());
        QCOMPARE(trees().aiRequestCount(), refused ? countBefore : countBefore + 1);
        QCOMPARE(int(chat_->completionBodies().size()), refused ? 1 : 2);
        // A refused text stays in the field, so the user need not type it again.
        QCOMPARE(page_->prompt(), refused ? QStringLiteral("add silver") : QString());
        QVERIFY(page_->hasProposal()); // the one shown stays when refused
    }

    void explainOnOpening_data() {
        QTest::addColumn<bool>("strategy");
        QTest::newRow("with a strategy") << true;
        QTest::newRow("without one") << false;
    }
    void explainOnOpening() {
        QFETCH(bool, strategy);

        openTree(strategy ? kOpenTree : R"({"step":"root","name":"Empty","children":[]})");
        // Queued for both rows. Without a strategy nothing may be asked, and the reply has to stay
        // unused.
        chat_->addCompletion(FakeChatService::reply("It holds two funds."));
        page_->open(true);
        QCOMPARE(page_->explainChipShown(), strategy);
        // Attached after open() and before the clock moves, so the count of one also shows that
        // the question waits for the first frame and is not sent while opening.
        QSignalSpy sent(&*page_, &MobileAskAiPageState::requestSent);
        folder_->clock.advance(0); // the first frame
        if (!strategy) {
            QCOMPARE(page_->modeName(), QStringLiteral("create"));
            QCOMPARE(page_->hint(), QStringLiteral("Describe a new strategy in plain words."));
            // Nothing signals that a request was not made, so a short wait gives a wrong one time
            // to show up.
            QTest::qWait(50);
            QCOMPARE(sent.size(), 0);
            QVERIFY(chat_->completionBodies().empty());
            return;
        }
        QVERIFY(QTest::qWaitFor([this] { return page_->busy(); }, 20000));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(page_->pendingRequest(), MobileAskAiPageState::kExplainRequest);
        QCOMPARE(page_->busyText(), QStringLiteral("Thinking about it…"));
        QVERIFY(!page_->explainChipShown());
        QVERIFY(QTest::qWaitFor([this] { return !page_->busy(); }, 20000));
        // The automatic question becomes an ordinary turn, just like one the user typed.
        QCOMPARE(rowsOf(page_->turns(), {"question", "answer"}),
                 QStringList{MobileAskAiPageState::kExplainRequest + "|It holds two funds."});
    }

    void openingHidesTheSnackBarAndPushesThePage() {
        // The qualified name runs the base class's own version, passing by any override in the
        // fixture, so that a snack bar is really up for openAskAi() to hide.
        folder_->navigation.NavigationService::showSnackBar(QStringLiteral("Saved"), 4);
        openAskAi(true);
        QVERIFY(!folder_->navigation.snackBarShown());
        QCOMPARE(folder_->navigation.routes.size(), 1);
        QVERIFY(folder_->navigation.routes[0].startsWith("push ask_ai/MobileAskAiPage.qml"));
        QVERIFY(folder_->navigation.routes[0].contains("\"explain\":true"));
    }

    void aResultAfterClosingIsDropped() {
        openTree(kOpenTree);
        page_->open(false);
        chat_->addCompletion(FakeChatService::reply(kSixtyForty));
        page_->setPrompt(QStringLiteral("add gold"));
        page_->generate();
        QVERIFY(QTest::qWaitFor([this] { return page_->busy(); }, 20000));
        // The page is destroyed while its request is under way. cleanup() resets the optional
        // again later, which does nothing on an empty one.
        page_.reset();
        // The request must still reach the service; otherwise no late reply would come and the
        // test would prove nothing.
        QVERIFY(QTest::qWaitFor([this] { return chat_->completionBodies().size() == 1; }, 20000));
        QTest::qWait(100); // the reply arrives and is read by nobody
        QCOMPARE(CrashReports::reports().size(), qsizetype(0));
    }
};

// Runs the tests under a core application without a GUI, which still provides the event loop that
// the waits and the network need.
QTEST_GUILESS_MAIN(TestAskAi)
#include "tst_ask_ai.moc"
