#pragma once

// A support folder of its own as the current directory, with both strategy folders, fresh state
// objects behind a recording navigation service, and a fake clock (so the posted start-up
// opening waits until a test moves it).

#include "fake_scheduler.h"
#include "state/providers.h"
#include "recording_navigation.h"
#include "store/cloud_copy.h"
#include "test_preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kestrow::testing {

class StoreFolder {
public:
    StoreFolder() : previous_(QDir::currentPath()) {
        Scheduler::setInstance(&clock);
        QDir(dir_.path()).mkpath(QStringLiteral("strat_files"));
        QDir(dir_.path()).mkpath(QStringLiteral("my_strat_files"));
        QDir::setCurrent(dir_.path());
    }
    ~StoreFolder() {
        QDir::setCurrent(previous_);
        Scheduler::setInstance(nullptr);
    }

    void write(const QString& path, const QByteArray& bytes) const {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    QByteArray read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    template <class T> T& state() { return navigation.providers().read<T>(); }

    FakeScheduler clock;
    RecordingNavigation navigation;
    TestPreferences preferences;

private:
    QString previous_;
    QTemporaryDir dir_;
};

// Records what the store asks of the cloud mirror.
class RecordingCloudCopy final : public CloudCopy {
public:
    RecordingCloudCopy() { CloudCopy::setInstance(this); }
    ~RecordingCloudCopy() override { CloudCopy::setInstance(nullptr); }
    void saveSoon(const QString& path, const json::Object&) override { requests << "save " + path; }
    void remove(const QString& path) override { requests << "delete " + path; }
    QStringList requests;
};

} // namespace kestrow::testing
