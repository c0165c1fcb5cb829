#pragma once

// What the Create page shows of the create session, worked out in C++: the busy line, the
// strategy's sentence, the back-test card's texts and figures and the save button's state, the
// example requests and the "Surprise me" suggestions; and the page's actions.

#include "plain_language.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kestrow {

class CreateSession;

// The suggestion lines of a file: trimmed, longer than 20 characters, in file order; none when
// the file cannot be read.
QStringList readPrompts(const QString& file);

class MobileCreateModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString busyText READ busyText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasStrategy READ hasStrategy NOTIFY changed)
    Q_PROPERTY(QString strategyName READ strategyName NOTIFY changed)
    // {text, editable} per part of the sentence.
    Q_PROPERTY(QVariantList sentence READ sentence NOTIFY changed)
    Q_PROPERTY(QString problemsNote READ problemsNote NOTIFY changed)
    // "running", "failed", "none" or "result".
    Q_PROPERTY(QString backtestState READ backtestState NOTIFY changed)
    Q_PROPERTY(QString failedText READ failedText NOTIFY changed)
    Q_PROPERTY(bool rerunning READ rerunning NOTIFY changed)
    Q_PROPERTY(QString periodText READ periodText NOTIFY changed)
    Q_PROPERTY(QString growthText READ growthText NOTIFY changed)
    Q_PROPERTY(QList<double> values READ values NOTIFY changed)
    Q_PROPERTY(QString annualText READ annualText NOTIFY changed)
    Q_PROPERTY(bool gain READ gain NOTIFY changed)
    Q_PROPERTY(QString sharpeText READ sharpeText NOTIFY changed)
    Q_PROPERTY(QString drawdownText READ drawdownText NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QStringList exampleLabels READ exampleLabels CONSTANT)
public:
    static inline const QString kPromptsFile = QStringLiteral("lib/random_prompts.txt");

    explicit MobileCreateModel(QObject* parent = nullptr);

    bool busy() const;
    QString busyText() const;
    QString error() const;
    bool hasStrategy() const;
    QString strategyName() const;
    QVariantList sentence() const;
    QString problemsNote() const;
    QString backtestState() const;
    QString failedText() const;
    bool rerunning() const;
    QString periodText() const;
    QString growthText() const;
    QList<double> values() const;
    QString annualText() const;
    bool gain() const;
    QString sharpeText() const;
    QString drawdownText() const;
    QString saveLabel() const;
    bool canSave() const;
    QStringList exampleLabels() const;

    Q_INVOKABLE void generate(const QString& text);
    // The request of an example chip.
    Q_INVOKABLE QString exampleRequest(int index) const;
    // One suggestion at random, or an example request when the file had none.
    Q_INVOKABLE QString surprise() const;
    Q_INVOKABLE void editPart(int index);
    Q_INVOKABLE void save();
    Q_INVOKABLE void openInStudio(QObject* screen);

signals:
    void changed();

private:
    CreateSession& session_;
    QStringList prompts_;
    std::vector<Part> parts_;
};

} // namespace kestrow
