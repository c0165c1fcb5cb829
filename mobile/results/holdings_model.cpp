#include "holdings_model.h"

#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "results_text.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "tables/all_symbols.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

QString nameOf(const QString& upper) {
    if (upper == QLatin1String("CASH")) return QStringLiteral("Uninvested");
    const auto name = All_symbols().nameFor(upper.toStdString());
    return name ? QString::fromStdString(std::string(*name)) : QString();
}

} // namespace

std::vector<HoldingRow> holdingRows(const Counter& counter, int day) {
    std::vector<HoldingRow> rows;
    const int n = static_cast<int>(counter.dates().size());
    if (n == 0) return rows;
    const auto points = counter.get_chart_data_on_index(std::clamp(day, 0, n - 1));
    double total = 0;
    for (const ChartData& point : points)
        total += point.value;
    for (auto it = points.begin(); it != points.end(); ++it) {
        if (it->value == 0) continue;
        const QString upper = it.key().toUpper();
        rows.push_back({upper, nameOf(upper), counter.color_for_symbol(it.key().toLower()),
                        it->value, total == 0 ? 0.0 : it->value / total});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const HoldingRow& a, const HoldingRow& b) { return a.value > b.value; });
    return rows;
}

QString shareText(double share, double total) {
    if (total == 0) return QStringLiteral("0%");
    const double percent = share * 100;
    return QString::number(percent, 'f', std::fabs(percent) < 10 ? 1 : 0) + QStringLiteral("%");
}

HoldingsModel::HoldingsModel(QObject* parent) : QAbstractListModel(parent) {
    guardQmlCall([this] {
        Providers& providers = NavigationService::instance().providers();
        counter_ = &providers.read<Counter>();
        cursor_ = &providers.read<OffsetProvidor>();
        connect(cursor_, &OffsetProvidor::changed, this, &HoldingsModel::refresh);
        connect(counter_, &Counter::changed, this, &HoldingsModel::refresh);
        refresh();
    });
}

int HoldingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant HoldingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const HoldingRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case TickerRole: return row.ticker;
    case NameRole: return row.name;
    case ColourRole: return row.colour;
    case ShareRole: return row.share;
    case PercentRole: return shareText(row.share, total());
    case ValueRole: return simpleCurrency(row.value);
    default: return {};
    }
}

QHash<int, QByteArray> HoldingsModel::roleNames() const {
    return {{TickerRole, "ticker"}, {NameRole, "name"},     {ColourRole, "colour"},
            {ShareRole, "share"},   {PercentRole, "percent"}, {ValueRole, "value"}};
}

int HoldingsModel::dayCount() const { return counter_ ? static_cast<int>(counter_->dates().size()) : 0; }

int HoldingsModel::day() const {
    const int n = dayCount();
    return n == 0 || !cursor_ ? 0 : std::clamp(cursor_->offset(), 0, n - 1);
}

double HoldingsModel::total() const {
    double sum = 0;
    for (const HoldingRow& row : rows_)
        sum += row.value;
    return sum;
}

QString HoldingsModel::dayLine() const {
    if (dayCount() == 0) return {};
    return QStringLiteral("On ") + dayText(counter_->dates()[day()], QStringLiteral("MMM d, yyyy")) +
           QStringLiteral(" \u00b7 ") + simpleCurrency(total());
}

bool HoldingsModel::playing() const { return cursor_ && cursor_->playing(); }

void HoldingsModel::rewind() { guardQmlCall([this] { cursor_->first_page(); }); }
void HoldingsModel::replay() { guardQmlCall([this] { cursor_->play_it_forward(); }); }
void HoldingsModel::forward() { guardQmlCall([this] { cursor_->last_page(); }); }
void HoldingsModel::moveTo(double day) {
    guardQmlCall([&] { cursor_->setoffset(static_cast<int>(std::lround(day))); });
}

void HoldingsModel::refresh() {
    if (!counter_) return;
    std::vector<HoldingRow> next = holdingRows(*counter_, day());
    // Rows gone from the day leave first, then each row of the new order is moved into place,
    // changed or inserted.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        const auto kept = std::find_if(next.begin(), next.end(), [&](const HoldingRow& r) {
            return r.ticker == rows_[static_cast<std::size_t>(i)].ticker;
        });
        if (kept != next.end()) continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    for (int i = 0; i < static_cast<int>(next.size()); ++i) {
        const HoldingRow& want = next[static_cast<std::size_t>(i)];
        const auto found = std::find_if(rows_.begin() + i, rows_.end(),
                                        [&](const HoldingRow& r) { return r.ticker == want.ticker; });
        if (found == rows_.end()) {
            beginInsertRows({}, i, i);
            rows_.insert(rows_.begin() + i, want);
            endInsertRows();
            continue;
        }
        const int at = static_cast<int>(found - rows_.begin());
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            HoldingRow moved = *found;
            rows_.erase(found);
            rows_.insert(rows_.begin() + i, moved);
            endMoveRows();
        }
        HoldingRow& have = rows_[static_cast<std::size_t>(i)];
        if (!(have == want)) {
            have = want;
            emit dataChanged(index(i), index(i));
        }
    }
    emit dayChanged();
}

} // namespace kestrow
