// SPDX-License-Identifier: MIT
#pragma once

#include "screens/pagerows.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/**
 * A page's list for its view: each row is drawn when the view asks for it,
 * so only the rows on screen are ever made. A new copy updates the rows in
 * place (and adds or takes away rows at the end), so the rows on screen keep
 * their delegates and the list keeps its place.
 */
class PageRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    /** A row is read in QML as `row`, a map of the row keys. */
    enum Role { RowRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ShownRows &rows() const { return m_rows; }
    /** Shows these rows; false (and nothing changes) when they are the rows already shown. */
    bool show(ShownRows rows);

private:
    ShownRows m_rows;
};
