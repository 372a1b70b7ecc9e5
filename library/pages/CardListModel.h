// The cards of the library page's grid as a list model that makes each card only when it is
// first asked for, as the grid paints what is in view: a refresh of thousands of videos, or of a
// playlist of 100 000 entries, makes no more cards than are seen. A refresh gives the number of
// cards, the path of each (read without making the card) and how to make one; a card once made is
// kept until the next refresh. GUI thread; a child of its page.
#pragma once

#include "library/pages/LibraryCards.h"

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <vector>

namespace CorvelaneVideo {

class CardListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using MakeCard = std::function<CardData(int row)>;
    using PathOf = std::function<QString(int row)>;

    explicit CardListModel(QObject* parent = nullptr);
    ~CardListModel() override;

    // Every card replaced: ROWS cards, made by MAKE when first asked for; PATHOF gives a card's
    // PathRole text without making it (null: the cards carry none).
    void reset(int rows, MakeCard make, PathOf pathOf);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The first row whose card's PathRole text is PATH, or -1.
    int rowOfPath(const QString& path) const;
    // ROLE of the card at ROW (made first when it was not) set to VALUE; the view is told.
    void setCardRole(int row, int role, const QVariant& value);

private:
    CardData& card(int row) const;

    int rows = 0;
    MakeCard make;
    PathOf pathOf;
    // One slot per row, empty until the card is made; mutable because a card is made on reading.
    mutable std::vector<std::unique_ptr<CardData>> made;
};

}  // namespace CorvelaneVideo
