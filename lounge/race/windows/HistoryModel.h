// The rows of the results history as a table model, so that the list view draws only
// the rows in sight and 10,000 rows show at once.
#pragma once

#include "lounge/race/ResultsHistory.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace lounge {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryModel(QObject* parent = nullptr);

    void setRows(std::vector<HistoryRow> rows);
    const std::vector<HistoryRow>& rows() const { return m_rows; }
    // Column headings; the language files may change them.
    void setHeading(int column, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<HistoryRow> m_rows;
    QStringList m_headings;
};

}  // namespace lounge
