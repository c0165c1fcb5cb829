// Runs the QML tests of a folder (-input) against the application's QML module.
//
// Each test file gets a navigation service and state objects of its own, so that no file
// depends on what another left behind. Every file must fail on any warning: its init() calls
// failOnWarning(/.?/); a file without that call is refused before anything runs.

#include "failing_file_layer.h"
#include "fake_http_server.h"
#include "navigation/navigation_service.h"
#include "editors/node_editor.h"
#include "editors/part_editor.h"
#include "run/counter.h"
#include "plain_language.h"
#include "tables/all_symbols.h"
#include "fresh_state.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "store/undo.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QtQuickTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Lets a QML test ask for what C++ flows ask of the screens (dialogs, pickers) and see the
// answers the screens gave back.
class NavigationProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(int answers MEMBER answers_ NOTIFY answered)
    Q_PROPERTY(QString button MEMBER button_ NOTIFY answered)
    Q_PROPERTY(QString text MEMBER text_ NOTIFY answered)
    Q_PROPERTY(QVariant picked MEMBER picked_ NOTIFY answered)
public:
    Q_INVOKABLE void askDialog(const QString& title, const QString& text,
                               const QStringList& buttons, bool hasInput, const QString& input) {
        kestrow::DialogRequest request{title, text, buttons, {}};
        if (hasInput) request.input = input;
        kestrow::NavigationService::instance().showDialog(
            request, [this](const kestrow::DialogAnswer& answer) {
                button_ = answer.button;
                text_ = answer.text;
                ++answers_;
                emit answered();
            });
    }
    Q_INVOKABLE void pick(const QString& page, const QVariantMap& properties) {
        kestrow::NavigationService::instance().pick(page, properties, [this](const QVariant& v) {
            picked_ = v;
            ++answers_;
            emit answered();
        });
    }

signals:
    void answered();

private:
    int answers_ = 0;
    QString button_;
    QString text_;
    QVariant picked_;
};

// Lets a QML test put a strategy in place, open the node editor on one of its blocks, read the
// tree back and undo, as the studio would.
class TreeProbe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void setTree(const QString& text) {
        provider().setTree(kestrow::json::parse(text.toStdString()).asObject());
    }
    Q_INVOKABLE QString tree() const {
        return QString::fromStdString(kestrow::json::encode(provider().tree()));
    }
    // The block reached from the root through these child positions.
    Q_INVOKABLE void openNodeEditor(const QVariantList& path) {
        kestrow::json::Object node = provider().tree();
        for (const QVariant& index : path)
            node = node.get("children").asArray().at(index.toUInt()).asObject();
        kestrow::openNodeEditor(node);
    }
    // The editable part at this position of the strategy's sentence, written with applyEdit.
    Q_INVOKABLE void openPartEditor(int editable, const QString& submitLabel) {
        std::vector<kestrow::Part> parts;
        for (const kestrow::Part& part : kestrow::describeStrategy(provider().tree()))
            if (part.kind() != kestrow::PartKind::text) parts.push_back(part);
        const kestrow::Part part = parts.at(static_cast<std::size_t>(editable));
        kestrow::showPartEditor(
            part,
            [part](const QString& text) -> std::optional<QString> {
                const auto refusal =
                    kestrow::applyEdit(part, text.toStdString(), kestrow::All_symbols().keySet());
                if (refusal) return QString::fromStdString(*refusal);
                return std::nullopt;
            },
            submitLabel);
    }
    // Takes a back-test result in as a finished run would.
    Q_INVOKABLE void loadResult(const QString& text) {
        kestrow::Providers::app().read<kestrow::Counter>().onDataLoaded(
            kestrow::json::parse(text.toStdString()).asObject());
    }
    Q_INVOKABLE void undo() {
        kestrow::Providers::app().read<kestrow::Undo>().undo_action();
    }

private:
    static kestrow::TreeProvider& provider() {
        return kestrow::Providers::app().read<kestrow::TreeProvider>();
    }
};

// Lets a QML test write and read files of the support folder, open one as the studio does,
// fill the disk the store writes to, and hand out addresses of a local server that records
// every request.
class FileProbe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void write(const QString& path, const QString& text) const {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    }
    Q_INVOKABLE QString read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                              : QStringLiteral("(missing)");
    }
    // The registry read again from the folders, as the Library's refresh does.
    Q_INVOKABLE void reloadRegistry() const {
        kestrow::TreeProvider& trees = provider();
        trees.all_strats() = kestrow::TreeProvider::_readStrategyFiles();
        trees.notifyListeners();
    }
    Q_INVOKABLE void open(const QString& path) const { provider().load_strat_file(path); }
    // A full disk takes a few bytes of a write and refuses the rest.
    Q_INVOKABLE void setDiskFull(bool full) {
        disk_.reset();
        if (full) disk_.emplace(kestrow::testing::FailingFileLayer::Step::write, ENOSPC, 16);
    }
    Q_INVOKABLE QString serverUrl() {
        if (!server_)
            server_ = std::make_unique<kestrow::fakes::FakeHttpServer>(
                [](const kestrow::fakes::RecordedRequest&) {
                    return kestrow::fakes::FakeResponse{404, "", "text/plain"};
                });
        return QString::fromStdString(server_->baseUrl());
    }
    Q_INVOKABLE int serverRequests() const {
        return server_ ? static_cast<int>(server_->requests().size()) : 0;
    }

private:
    static kestrow::TreeProvider& provider() {
        return kestrow::Providers::app().read<kestrow::TreeProvider>();
    }

    std::optional<kestrow::testing::FailingFileLayer> disk_;
    std::unique_ptr<kestrow::fakes::FakeHttpServer> server_;
};

namespace {

// The test files of the -input folder that do not fail on every warning.
QStringList filesWithoutWarningCheck(int argc, char** argv) {
    QString folder;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-input") == 0) folder = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (folder.isEmpty()) return {};
    static const QRegularExpression check(
        QStringLiteral("function\\s+init\\s*\\(\\s*\\)\\s*\\{[^}]*failOnWarning\\(/\\.\\?/\\)"));
    QStringList missing;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("tst_*.qml")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly) ||
            !check.match(QString::fromUtf8(file.readAll())).hasMatch())
            missing << file.fileName();
    }
    return missing;
}

} // namespace

class Setup : public QObject {
    Q_OBJECT
public:
    ~Setup() override { kestrow::NavigationService::setInstance(nullptr); }

public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    // Called for each test file with that file's own engine; the previous file's engine, and
    // the singletons it took, are gone by then.
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto fresh = std::make_unique<TestNavigation>();
        kestrow::NavigationService::setInstance(fresh.get());
        navigation_ = std::move(fresh);
        probe_ = std::make_unique<NavigationProbe>();
        engine->rootContext()->setContextProperty(QStringLiteral("navigationProbe"), probe_.get());
        engine->rootContext()->setContextProperty(QStringLiteral("treeProbe"), &treeProbe_);
        fileProbe_ = std::make_unique<FileProbe>();
        engine->rootContext()->setContextProperty(QStringLiteral("fileProbe"), fileProbe_.get());
    }

private:
    std::unique_ptr<TestNavigation> navigation_;
    std::unique_ptr<NavigationProbe> probe_;
    TreeProbe treeProbe_;
    std::unique_ptr<FileProbe> fileProbe_;
};

int main(int argc, char** argv) {
    if (const QStringList missing = filesWithoutWarningCheck(argc, argv); !missing.isEmpty()) {
        for (const QString& file : missing)
            std::fprintf(stderr, "%s: init() must call failOnWarning(/.?/)\n", qPrintable(file));
        return 1;
    }
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "kestrow_mobile", nullptr, &setup);
}

#include "tst_mobile_qml.moc"
