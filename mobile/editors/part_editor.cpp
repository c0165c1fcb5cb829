/*
 * Holds the edits to one part of a sentence until they are handed to a submit handler.
 * showPartEditor works out the starting text, creates the draft and pushes the sheet with it. A
 * tickers part is edited through tickers_, any other part through text_, and each edit emits
 * changed so that the sheet reads its properties again. submit either stores the handler's refusal
 * in error_ or emits finished; the draft stays alive until dispose.
 */
#include "part_editor.h"

#include "navigation/navigation_service.h"
#include "numbers.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "state/providers.h"
#include "tables/all_symbols.h"
#include "ticker_search.h"

#include <QPointer>
#include <QRegularExpression>

namespace kestrow {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A missing key and a stored null both give an empty text, so callers need not tell them apart.
QString valueText(const json::Object& node, std::string_view key) {
    const json::Value* value = node.find(key);
    return value && !value->isNull() ? qs(json::textOf(*value)) : QString();
}

} // namespace

QString partStartText(const Part& part) {
    if (part.kind() == PartKind::tickers) return qs(part.text());
    if (!part.node() || !part.key()) return {};
    // A weight's number sits one level down, under "num" of the weight object, where the general
    // lookup at the end does not reach. A weight that is not an object starts the field empty.
    if (part.kind() == PartKind::number && *part.key() == "weight") {
        const json::Value weight = part.node()->get("weight");
        return weight.isObject() ? valueText(weight.asObject(), "num") : QString();
    }
    return valueText(*part.node(), *part.key());
}

PartEditorDraft::PartEditorDraft(Part part, PartSubmit submit, QString startText,
                                 QString submitLabel, QObject* parent)
    : QObject(parent), part_(std::move(part)), submit_(std::move(submit)),
      startText_(std::move(startText)), submitLabel_(std::move(submitLabel)), text_(startText_) {
    // Runs of blanks and commas count as one separator and pieces that begin with a plus are
    // dropped: "SPY, QQQ +3" gives SPY and QQQ.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    for (const QString& piece : startText_.split(separators, Qt::SkipEmptyParts))
        if (!piece.startsWith(QLatin1Char('+'))) initialTickers_.append(piece);
    tickers_ = initialTickers_;
}

QString PartEditorDraft::title() const {
    return part_.label() ? qs(*part_.label()) : QStringLiteral("Change this part");
}

QString PartEditorDraft::nowText() const { return QStringLiteral("Now: ") + qs(part_.text()); }

QString PartEditorDraft::editor() const {
    if (part_.kind() == PartKind::tickers) return QStringLiteral("tickers");
    if (part_.kind() == PartKind::ticker) return QStringLiteral("ticker");
    return QStringLiteral("field");
}

QString PartEditorDraft::label() const { return part_.label() ? qs(*part_.label()) : QString(); }

// Setting the same text emits nothing, so a field bound both ways to it does not keep triggering
// itself.
void PartEditorDraft::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit changed();
}

QVariantList PartEditorDraft::tickers() const {
    const Counter& counter = Providers::app().read<Counter>();
    QVariantList list;
    for (const QString& ticker : tickers_)
        list.append(QVariantMap{{QStringLiteral("ticker"), ticker},
                                {QStringLiteral("colour"), counter.color_for_symbol(ticker.toLower())}});
    return list;
}

QString PartEditorDraft::tickerName() const {
    const auto name = All_symbols().nameFor(text_.toUpper().toStdString());
    return name ? qs(std::string(*name)) : QString();
}

// Only 1 to 400 counts as a number for the slider: "400" gives 400, "0" and "401" give nothing.
// The range is checked before the cast, so the int can not overflow.
std::optional<int> PartEditorDraft::wholeNumber() const {
    const auto n = numbers::tryParseInt(text_.toStdString());
    if (!n || *n <= 0 || *n > 400) return std::nullopt;
    return static_cast<int>(*n);
}

bool PartEditorDraft::sliderShown() const {
    return part_.kind() == PartKind::number && wholeNumber().has_value();
}

// Text 30 gives a slider that ends at 30, text 31 one that ends at 400; text without a usable
// number counts as 0 and gets the short range.
int PartEditorDraft::sliderMax() const { return wholeNumber().value_or(0) <= 30 ? 30 : 400; }

int PartEditorDraft::sliderValue() const { return wholeNumber().value_or(1); }

// Tickers are compared in order, so removing the first and adding it again is a change. Other text
// ignores case and outer blanks: " spy " equals "SPY".
bool PartEditorDraft::modified() const {
    if (part_.kind() == PartKind::tickers)
        return tickers_.join(QLatin1Char(' ')) != initialTickers_.join(QLatin1Char(' '));
    return text_.trimmed().toUpper() != startText_.trimmed().toUpper();
}

void PartEditorDraft::removeTicker(int index) {
    if (index < 0 || index >= tickers_.size()) return;
    tickers_.removeAt(index);
    emit changed();
}

void PartEditorDraft::addTicker(const QString& ticker) {
    if (ticker.isEmpty() || tickers_.contains(ticker)) return;
    tickers_.append(ticker);
    emit changed();
}

void PartEditorDraft::pickTicker() {
    guardQmlCall([&] {
        // The search answers later, when the draft may already be deleted; the guarded pointer
        // turns that answer into nothing.
        QPointer<PartEditorDraft> self(this);
        NavigationService::instance().pick(kTickerSearchPage, {}, [self](const QVariant& picked) {
            if (!self) return;
            const QString ticker = picked.toString();
            if (!ticker.isEmpty() && self->part_.kind() == PartKind::tickers)
                self->addTicker(ticker);
            else if (!ticker.isEmpty())
                self->setText(ticker);
            emit self->pickFinished();
        });
    });
}

void PartEditorDraft::setSlider(double value) { setText(QString::number(std::lround(value))); }

void PartEditorDraft::submit() {
    guardQmlCall([&] {
        if (!modified()) return;
        // The tickers go out joined by single blanks, as "SPY QQQ"; other text goes out exactly as
        // typed, blanks included.
        const QString typed =
            part_.kind() == PartKind::tickers ? tickers_.join(QLatin1Char(' ')) : text_;
        const std::optional<QString> refusal = submit_(typed);
        if (refusal) {
            error_ = *refusal;
            emit changed();
            return;
        }
        emit finished();
    });
}

// Deletion waits for the event loop, so the call from the sheet that asked for it can still return
// through this object.
void PartEditorDraft::dispose() { deleteLater(); }

void showPartEditor(const Part& part, PartSubmit submit, const QString& submitLabel) {
    // The parent keeps the QML engine from collecting the draft, which therefore lives until
    // dispose.
    auto* draft = new PartEditorDraft(part, std::move(submit), partStartText(part), submitLabel,
                                      &NavigationService::instance());
    NavigationService::instance().push(kPartEditorSheet,
                                       {{QStringLiteral("draft"), QVariant::fromValue<QObject*>(draft)}});
}

} // namespace kestrow
