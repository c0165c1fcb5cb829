#pragma once

// What the results header and the figure cards show, worked out from Counter, MobileAutoRun and
// the open strategy at every notification; the QML only lays it out.

#include "platform/scheduler.h"
#include "theme/theme_tokens.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class Counter;
class MobileAutoRun;
class TreeProvider;

class ResultsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // ---- header ----
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool incomplete READ incomplete NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY changed)
    // Loading before any result: the header says the run is on, the body spins.
    Q_PROPERTY(bool firstRun READ firstRun NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool statusAmber READ statusAmber NOTIFY changed)
    Q_PROPERTY(QString finalValue READ finalValue NOTIFY changed)
    Q_PROPERTY(QString annualReturn READ annualReturn NOTIFY changed)
    Q_PROPERTY(bool annualGain READ annualGain NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyNote READ emptyNote NOTIFY changed)
    Q_PROPERTY(QString symbolsLine READ symbolsLine NOTIFY changed)
    // While a failed run waits for its next try: when that is ("Trying again in 12 s").
    Q_PROPERTY(QString retryNote READ retryNote NOTIFY retryNoteChanged)
    // ---- range picker ----
    Q_PROPERTY(QString rangeKey READ rangeKey NOTIFY changed)
    Q_PROPERTY(QString customTooltip READ customTooltip NOTIFY changed)
    Q_PROPERTY(QDate rangeStart READ rangeStart NOTIFY changed)
    Q_PROPERTY(QDate rangeEnd READ rangeEnd NOTIFY changed)
    Q_PROPERTY(QDate earliestDay READ earliestDay CONSTANT)
    Q_PROPERTY(QDate today READ today NOTIFY changed)
    // ---- cards ----
    Q_PROPERTY(QVariantList statTiles READ statTiles NOTIFY changed)
    Q_PROPERTY(bool nextTradeShown READ nextTradeShown NOTIFY changed)
    Q_PROPERTY(QString nextTradeTitle READ nextTradeTitle NOTIFY changed)
    Q_PROPERTY(QString nextTradeSubtitle READ nextTradeSubtitle NOTIFY changed)
    Q_PROPERTY(QString nextTradeInfo READ nextTradeInfo NOTIFY changed)
    Q_PROPERTY(QVariantList nextTradeRows READ nextTradeRows NOTIFY changed)
    Q_PROPERTY(bool atClose READ atClose NOTIFY changed)
    Q_PROPERTY(bool slippage READ slippage NOTIFY changed)
    Q_PROPERTY(QString slippageNote READ slippageNote NOTIFY changed)
    Q_PROPERTY(QString startWith READ startWith NOTIFY changed)
    Q_PROPERTY(QString strategyName READ strategyName NOTIFY changed)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY changed)
public:
    static inline const QColor kGain = QColor::fromRgba(theme::gain);
    static inline const QColor kLoss = QColor::fromRgba(theme::loss);

    explicit ResultsView(QObject* parent = nullptr);

    bool busy() const;
    bool incomplete() const;
    bool failed() const;
    bool hasResults() const;
    bool firstRun() const;
    QString statusLine() const;
    bool statusAmber() const { return incomplete() || failed(); }
    QString finalValue() const;
    QString annualReturn() const;
    bool annualGain() const;
    QString emptyTitle() const;
    QString emptyNote() const;
    QString symbolsLine() const;
    QString retryNote() const;

    QString rangeKey() const;
    QString customTooltip() const;
    QDate rangeStart() const;
    QDate rangeEnd() const;
    QDate earliestDay() const;
    QDate today() const;

    QVariantList statTiles() const;
    bool nextTradeShown() const;
    QString nextTradeTitle() const;
    QString nextTradeSubtitle() const;
    QString nextTradeInfo() const;
    QVariantList nextTradeRows() const;
    bool atClose() const;
    bool slippage() const;
    QString slippageNote() const;
    QString startWith() const;
    QString strategyName() const;
    int resultCount() const;

    // A preset of the picker, then a run.
    Q_INVOKABLE void chooseRange(const QString& key);
    // The custom dates, then a run; days outside what the picker offers are brought inside.
    Q_INVOKABLE void setCustomRange(const QDate& start, const QDate& end);
    // A custom-dates field's day ("Mar 5, 2020"), invalid when it names none, and what is
    // wrong with it (empty when it can be chosen).
    Q_INVOKABLE QDate typedDay(const QString& text) const;
    Q_INVOKABLE QString typedDayProblem(const QString& text) const;
    Q_INVOKABLE QString typedEndProblem(const QString& start, const QString& end) const;
    Q_INVOKABLE void retry();
    Q_INVOKABLE void setAtClose(bool atClose);
    Q_INVOKABLE void setSlippage(bool on);
    // Asks for the initial investment ("Start with") and takes the answer with changeStart.
    Q_INVOKABLE void askStart();
    // The typed initial investment: "$25,000" sets 25000 and runs; false when it is not a
    // positive amount, and nothing changes.
    Q_INVOKABLE bool changeStart(const QString& typed);
    // The colour sheet of a ticker.
    Q_INVOKABLE void pickColour(const QString& ticker);

signals:
    void changed();
    void retryNoteChanged();

private:
    Counter& counter() const;
    MobileAutoRun& autoRun() const;
    TreeProvider& tree() const;
    double figure(const char* key) const;
    void runNow();
    // Keeps the retry note counting down once a second while a retry waits.
    void followRetry();

    QPointer<Counter> counter_;
    QPointer<MobileAutoRun> autoRun_;
    QPointer<TreeProvider> tree_;
    Timer retryTick_{[this] { followRetry(); }};
};

// The change a next-trade line shows for a target weight a and a current weight b, both as
// fractions: "Sell all", "Buy", "Add", "Trim", "Keep", or nothing at the close.
QString tradeChange(bool atClose, double target, double current);

} // namespace kestrow
