// The card contract shared by the start page, the library page and the playlists page: the
// roles a card carries for CardDelegate, and the texts and figures made from a library item.
// Pure functions; GUI thread (they build Qt items and texts).
#pragma once

#include "library/database/LibraryItem.h"

#include <QString>
#include <QVariant>
#include <Qt>

#include <array>
#include <string>

class QStandardItem;

namespace CorvelaneVideo {

enum CardRole : int {
    PathRole = Qt::UserRole + 1,
    TitleRole = Qt::UserRole + 2,
    BadgeRole = Qt::UserRole + 3,
    DetailRole = Qt::UserRole + 4,
    ProgressRole = Qt::UserRole + 5,
    ThumbnailRole = Qt::UserRole + 6,
    PlaylistIdRole = Qt::UserRole + 7,
    FavoriteRole = Qt::UserRole + 8,
};

bool isCardRole(int role);

// One card's values by the card roles, and its tool tip: a role the card does not carry holds an
// invalid value, as the grid and the painter expect.
struct CardData {
    std::array<QVariant, FavoriteRole - PathRole + 1> roles;
    QVariant toolTip;

    QVariant role(int role) const { return roles[static_cast<std::size_t>(role - PathRole)]; }
    void setRole(int role, QVariant value) { roles[static_cast<std::size_t>(role - PathRole)] = std::move(value); }
};

// The short name of a codec as the cards show it ("h264" gives "H.264"); unknown names in
// upper case.
QString libraryCodecLabel(const std::string& vcodec);
// "4K", "2K", "1080p", "720p" by the height, else "W×H"; empty without both sizes.
QString resolutionLabel(int width, int height);
// The codec label and the resolution label joined by " · ".
QString cardDetailLine(const LibraryItem& item);
// The share of the video watched, for items in progress; else 0.
double resumeFraction(const LibraryItem& item);
// The duration as a time text, or empty when it is not known.
QString durationBadge(double seconds);

// "%1 video" or "%1 videos" by N.
QString videoCountText(int n);

// A card of ITEM with its path, title, badge, detail line and resume fraction; the caller adds
// the picture, the star and the tool tip.
CardData videoCardData(const LibraryItem& item);
QStandardItem* videoCard(const LibraryItem& item);
// A standard item that carries CARD's roles and tool tip.
QStandardItem* standardItem(const CardData& card);
// A tool tip that shows TEXT as it is, whatever markup it holds.
QString plainToolTip(const QString& text);

}  // namespace CorvelaneVideo
