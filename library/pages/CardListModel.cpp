/*
 * Serves cards to the view and makes them one at a time on demand. reset stores the two callbacks
 * and an empty slot per row; data and setCardRole go through card, which fills a slot on first
 * use, while path lookups read unmade cards through pathOf. What the callbacks capture is held
 * until the next reset.
 */
#include "library/pages/CardListModel.h"

namespace CorvelaneVideo {

CardListModel::CardListModel(QObject* parent) : QAbstractListModel(parent) {}

CardListModel::~CardListModel() = default;

void CardListModel::reset(int count, MakeCard makeCard, PathOf pathOfRow)
{
    beginResetModel();
    rows = count;
    make = std::move(makeCard);
    pathOf = std::move(pathOfRow);
    made.clear();
    made.resize(static_cast<std::size_t>(count));
    endResetModel();
}

int CardListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows;
}

CardData& CardListModel::card(int row) const
{
    // make must not reset the model: slot refers into made, which reset clears. The row must be in
    // range, which the callers check first.
    std::unique_ptr<CardData>& slot = made[static_cast<std::size_t>(row)];
    if (!slot)
        slot = std::make_unique<CardData>(make(row));
    return *slot;
}

QVariant CardListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows)
        return {};
    // Roles no card carries make no card: a keyboard search asks every row for its text.
    if (role == Qt::ToolTipRole)
        return card(index.row()).toolTip;
    if (!isCardRole(role))
        return {};
    if (role == PathRole && pathOf && !made[static_cast<std::size_t>(index.row())])
        return pathOf(index.row());
    return card(index.row()).role(role);
}

int CardListModel::rowOfPath(const QString& path) const
{
    for (int row = 0; row < rows; ++row) {
        const std::unique_ptr<CardData>& slot = made[static_cast<std::size_t>(row)];
        // A made card answers for itself, as setCardRole may have changed it; with no pathOf an
        // unmade row never matches.
        const QVariant value = slot ? slot->role(PathRole) : pathOf ? QVariant(pathOf(row)) : QVariant();
        if (value.isValid() && value.toString() == path)
            return row;
    }
    return -1;
}

void CardListModel::setCardRole(int row, int role, const QVariant& value)
{
    if (row < 0 || row >= rows || !isCardRole(role))
        return;
    card(row).setRole(role, value);
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed, {role});
}

}  // namespace CorvelaneVideo
