// The card contract shared by the start page, the library page and the playlists page: the
// roles a card carries for CardDelegate, and the texts and figures made from a library item.
// Pure functions; GUI thread (they build Qt items and texts).
#pragma once

#include "library/database/LibraryItem.h"

#include <QString>
#include <Qt>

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
QStandardItem* videoCard(const LibraryItem& item);
// A tool tip that shows TEXT as it is, whatever markup it holds.
QString plainToolTip(const QString& text);

}  // namespace CorvelaneVideo
