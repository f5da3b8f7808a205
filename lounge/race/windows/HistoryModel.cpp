/*
 * Serves a flat, read-only table of results-history rows to a Qt view. setRows swaps the whole row
 * vector inside a model reset, data turns each row's eight text fields into display strings, and
 * headerData serves the column headings, which setHeading may replace one at a time.
 */
#include "lounge/race/windows/HistoryModel.h"

#include "platform/qt/TextConvert.h"

namespace lounge {

HistoryModel::HistoryModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_headings{QStringLiteral("Track"), QStringLiteral("Dir"), QStringLiteral("M"),   QStringLiteral("D"),
                 QStringLiteral("C"),     QStringLiteral("Car"), QStringLiteral("Lap"), QStringLiteral("Time")}
{
}

void HistoryModel::setRows(std::vector<HistoryRow> rows)
{
    // The reset wraps the move so that attached views drop every index and selection into the old
    // vector before it is replaced.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void HistoryModel::setHeading(int column, const QString& text)
{
    if (column < 0 || column >= m_headings.size())
        return;
    m_headings[column] = text;
    // Views repaint only the changed heading; a column outside the heading list was ignored above.
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent would mean children of a cell, and the table is flat, so only the invisible
    // root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const HistoryRow& row = m_rows[static_cast<std::size_t>(index.row())];
    // The pointers follow the heading order, so column 0 shows the track, column 5 the car and
    // column 7 the time.
    const std::string* const cells[] = {&row.track,     &row.dir, &row.mirror, &row.damage,
                                        &row.collision, &row.car, &row.lap,    &row.time};
    if (index.column() < 0 || index.column() >= 8)
        return {};
    return platform::toQString(*cells[index.column()]);
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headings.size())
        return {};
    return m_headings[section];
}

}  // namespace lounge
