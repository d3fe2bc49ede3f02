// SPDX-License-Identifier: MIT
#include "pagerowmodel.h"

int PageRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PageRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case HeadingRole:
        return m_rows.at(index.row()).heading;
    case LineRole:
        return m_rows.at(index.row()).line;
    case DetailRole:
        return m_rows.at(index.row()).detail;
    case PresenceRole:
        return m_rows.at(index.row()).presence;
    case ActiveRole:
        return m_rows.at(index.row()).active;
    default:
        return {};
    }
}

QHash<int, QByteArray> PageRowModel::roleNames() const
{
    return {{HeadingRole, QByteArrayLiteral("heading")},
            {LineRole, QByteArrayLiteral("line")},
            {DetailRole, QByteArrayLiteral("detail")},
            {PresenceRole, QByteArrayLiteral("presence")},
            {ActiveRole, QByteArrayLiteral("active")}};
}

bool PageRowModel::show(ShownRows rows)
{
    if (rows.sameAs(m_rows))
        return false;
    const int before = int(m_rows.size());
    const int after = int(rows.size());
    if (!rows.drawnLike(m_rows)) {
        // Rows of another kind: every delegate is made anew.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return true;
    }
    // Which of the rows both lists hold show something else, found before the old rows go.
    const int kept = std::min(before, after);
    QList<bool> changed(kept);
    for (int i = 0; i < kept; ++i)
        changed[i] = !rows.sameRow(m_rows, i);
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
    // Each run of changed rows is drawn again where it stands; the others keep what they show.
    for (int first = 0; first < kept; ++first) {
        if (!changed.at(first))
            continue;
        int last = first;
        while (last + 1 < kept && changed.at(last + 1))
            ++last;
        Q_EMIT dataChanged(index(first), index(last));
        first = last;
    }
    return true;
}
