// SPDX-License-Identifier: MIT
#include "pagerowmodel.h"

int PageRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PageRowModel::data(const QModelIndex &index, int role) const
{
    if (role != RowRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> PageRowModel::roleNames() const
{
    return {{RowRole, QByteArrayLiteral("row")}};
}

bool PageRowModel::show(ShownRows rows)
{
    if (rows.sameAs(m_rows))
        return false;
    const int before = int(m_rows.size());
    const int after = int(rows.size());
    if (!rows.drawnLike(m_rows)) {
        // Rows of another look: every delegate is made anew.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return true;
    }
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_rows = std::move(rows);
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_rows = std::move(rows);
        endInsertRows();
    } else {
        m_rows = std::move(rows);
    }
    // The rows both lists hold are drawn again where they stand.
    const int kept = std::min(before, after);
    if (kept > 0)
        Q_EMIT dataChanged(index(0), index(kept - 1), {RowRole});
    return true;
}
