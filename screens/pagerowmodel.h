// SPDX-License-Identifier: MIT
#pragma once

#include "screens/pagerows.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/**
 * A page's list for its view: each row is drawn when the view asks for it,
 * so only the rows on screen are ever made. A new copy updates the rows in
 * place (and adds or takes away rows at the end), and only a row that shows
 * something else is drawn again, so the rows on screen keep their delegates
 * and the list keeps its place.
 */
class PageRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    /** The fields of `RowLines`; a delegate declares the ones its look shows as required properties. */
    enum Role { HeadingRole = Qt::UserRole + 1, LineRole, DetailRole, PresenceRole, ActiveRole };
    Q_ENUM(Role)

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
