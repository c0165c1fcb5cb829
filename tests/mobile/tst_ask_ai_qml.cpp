// Runs the Ask-AI page's QML tests against the fake chat service. Each test file gets a
// navigation service and state objects of its own; the test drives the fake through `FakeAi`.
// With KESTROW_ASK_AI_SHOTS set to a folder, the tests also save pictures of the page there.

#include "ai/ai_client.h"
#include "fake_chat_service.h"
#include "fake_secure_storage.h"
#include "json.h"
#include "fresh_state.h"
#include "navigation/navigation_service.h"
#include "state/providers.h"
#include "store/tree_provider.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>
#include <optional>

namespace {

class TestNavigation : public kestrow::NavigationService {
public:
    kestrow::Providers& providers() { return state_; }

private:
    kestrow::testing::FreshState state_;
};

} // namespace

// What a QML test scripts and reads of the fake chat service.
class FakeAi : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString shotFolder READ shotFolder CONSTANT)
public:
    kestrow::fakes::FakeChatService chat;

    Q_INVOKABLE void reply(const QString& text) {
        chat.addCompletion(kestrow::fakes::FakeChatService::reply(text.toStdString()));
    }
    Q_INVOKABLE int requests() const { return int(chat.completionBodies().size()); }
    // Opens a strategy given as JSON text.
    Q_INVOKABLE void openStrategy(const QString& tree) {
        kestrow::Providers::app().read<kestrow::TreeProvider>().setTree(
            kestrow::json::parse(tree.toStdString()).asObject());
    }
    QString shotFolder() const { return qEnvironmentVariable("KESTROW_ASK_AI_SHOTS"); }
};

class Setup : public QObject {
    Q_OBJECT
public:
    ~Setup() override { kestrow::NavigationService::setInstance(nullptr); }

public slots:
    void applicationAvailable() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QDir::setCurrent(folder_.path());
        QDir().mkpath(QStringLiteral("strat_files"));
        QDir().mkpath(QStringLiteral("my_strat_files"));
        qputenv("HOME", folder_.path().toUtf8());
        qputenv("OPENAI_API_KEY", "sk-own");
        qunsetenv("KESTROW_OPENAI_SHARED_KEY");
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto fresh = std::make_unique<TestNavigation>();
        kestrow::NavigationService::setInstance(fresh.get());
        navigation_ = std::move(fresh);
        ai_.emplace();
        qputenv("KESTROW_OPENAI_URL", ai_->chat.baseUrl().c_str());
        kestrow::AiClient::resetForTests();
        engine->rootContext()->setContextProperty(QStringLiteral("FakeAi"), &*ai_);
    }

private:
    QTemporaryDir folder_;
    kestrow::testing::FakeSecureStorage secrets_;
    std::unique_ptr<TestNavigation> navigation_;
    std::optional<FakeAi> ai_;
};

int main(int argc, char** argv) {
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "kestrow_ask_ai", nullptr, &setup);
}

#include "tst_ask_ai_qml.moc"
