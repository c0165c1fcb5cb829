#pragma once

// The state objects of a back-test run in a folder of their own: a strategy file opened by
// TreeProvider, Counter with a scripted runner, the fake clock, a recording navigator, a key pair
// in a fake secure store and a fresh preferences store.

#include "fake_scheduler.h"
#include "platform/channel_registry.h"
#include "recording_navigation.h"
#include "reports/crash_reports.h"
#include "run/alpaca_credentials.h"
#include "run/counter.h"
#include "run/mobile_auto_run.h"
#include "scripted_runner.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "test_preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace kestrow::testing {

inline const QString kOwnKeyId = QStringLiteral("OWNKEYID1234");
inline const QString kOwnSecret = QStringLiteral("OWNSECRET5678");

// The secure-storage channel answering with one stored key pair.
inline void storeKeyPair(const QString& keyId, const QString& secret) {
    ChannelRegistry::instance().setHandler(
        kSecureStorageChannel,
        [keyId, secret](const QString&, const QJsonValue& args, ChannelReplyFn reply) {
            const QString key = args[QStringLiteral("key")].toString();
            reply(ChannelReply::success(key == kAlpacaKeyEntry ? keyId : secret));
        });
}

// A small result: two days, SPY and cash held.
inline json::Object smallResult() {
    return json::parse(R"({"date_time_y_axis":["2024-01-02","2024-01-03"],
        "stack_plot_data":{"cash":[10000.0,5000.0],"SPY":[0.0,5100.0],
                           "total_value":[10000.0,10100.0]},
        "other_data":{"final_value":10100.0},
        "other_feeds":{"benchmarkSPY":[470.0,475.0]},
        "show_analysis_map":{}})").asObject();
}

inline json::Object strategyWith(const std::string& ticker) {
    return json::parse(R"({"id":"mFye1tuBkZZt3sf9T3br","step":"root","name":"Test",
        "description":"d","rebalance":"none","rebalance-corridor-width":0.1,
        "children":[{"step":"wt-cash-equal","children":[
            {"step":"asset","ticker":")" + ticker + R"(","name":"x"},
            {"step":"asset","ticker":"QQQ","name":"Invesco QQQ"}]}]})").asObject();
}

class RunFixture {
public:
    static inline const QString kPath = QStringLiteral("my_strat_files/Test.json");

    explicit RunFixture(const json::Object& strategy = strategyWith("SPY")) {
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
        QDir().mkpath(QStringLiteral("my_strat_files"));
        QDir().mkpath(QStringLiteral("strat_files"));
        QDir().mkpath(QStringLiteral("alpaca_data"));
        QDir().mkpath(QStringLiteral("lib"));
        QFile file(kPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromStdString(json::encodeIndented(strategy)));
        file.close();
        Scheduler::setInstance(&clock);
        AlpacaCredentials::resetForTests();
        CrashReports::resetForTests();
        CrashReports::setClock([this] { return clock.now(); });
        storeKeyPair(kOwnKeyId, kOwnSecret);
        navigation.size = QSize(800, 600);
        tree = &navigation.providers().read<TreeProvider>();
        counter = &navigation.providers().read<Counter>();
        counter->setRunner(runner.runner());
        tree->load_strat_file(kPath);
        // The start-up opening and the stored settings arrive before the test begins.
        clock.advance(0);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    ~RunFixture() {
        // Replies still queued hold the preferences store of this test: let them through now.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (auto* autoRun = navigation.providers().existing<MobileAutoRun>()) autoRun->detach();
        ChannelRegistry::instance().removeHandler(kSecureStorageChannel);
        CrashReports::setClock({});
        Scheduler::setInstance(nullptr);
        QDir::setCurrent(previousDir_);
    }

    MobileAutoRun& attachAutoRun() {
        auto& autoRun = navigation.providers().read<MobileAutoRun>();
        autoRun.attach(tree, counter);
        return autoRun;
    }

    json::Object firstAsset() const {
        return tree->tree().get("children").asArray()[0].asObject().get("children").asArray()[0]
            .asObject();
    }

    // Moves the fake clock in steps, letting channel replies and queued calls through.
    void advance(int ms, int step = 10) {
        for (int done = 0; done < ms; done += step) {
            clock.advance(std::min(step, ms - done));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
    bool waitForCalls(std::size_t count) {
        return QTest::qWaitFor([&] { return runner.calls.size() >= count; }, 2000);
    }

    TestPreferences prefs;
    QTemporaryDir folder_;
    FakeScheduler clock;
    RecordingNavigation navigation;
    ScriptedRunner runner;
    TreeProvider* tree = nullptr;
    Counter* counter = nullptr;

private:
    QString previousDir_;
};

} // namespace kestrow::testing
