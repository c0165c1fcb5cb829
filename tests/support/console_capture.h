#pragma once

// Collects the console lines written while it lives (standard output goes to a file meanwhile).

#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace kestrow::testing {

class ConsoleCapture {
public:
    ConsoleCapture() {
        file_.open();
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(file_.handle(), STDOUT_FILENO);
    }
    ~ConsoleCapture() { restore(); }

    // Every line so far; a later call sees the lines written since too.
    QStringList lines() {
        std::fflush(stdout);
        QFile reader(file_.fileName());
        if (!reader.open(QIODevice::ReadOnly)) return {QStringLiteral("(capture unreadable)")};
        QStringList all = QString::fromUtf8(reader.readAll()).split(QLatin1Char('\n'));
        if (!all.isEmpty() && all.last().isEmpty()) all.removeLast();
        return all.mid(skip_);
    }
    QString text() { return lines().join(QLatin1Char('\n')); }
    // Forgets the lines so far.
    void clear() { skip_ += lines().size(); }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
    qsizetype skip_ = 0;
};

} // namespace kestrow::testing
