// Runs the QML tests of a folder (-input) against the application's QML module.
//
// Each test file gets a navigation service and state objects of its own, so that no file
// depends on what another left behind. Every file must fail on any warning: its init() calls
// failOnWarning(/.?/); a file without that call is refused before anything runs.

#include "navigation/navigation_service.h"
#include "state/providers.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QtQuickTest>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

class TestNavigation : public kestrow::NavigationService {};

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
        kestrow::registerStateObjects(navigation_->providers());
    }

private:
    std::unique_ptr<TestNavigation> navigation_;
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
