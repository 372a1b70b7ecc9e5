/*
 * Turns a library item into the texts and numbers shown on a card. videoCardData gathers them by
 * role in a CardData, which a model can serve directly or standardItem can copy into a
 * QStandardItem. An unknown duration becomes an empty text and an item not in progress a fraction
 * of 0, and the painter then leaves out the badge or the bar.
 */
#include "library/pages/LibraryCards.h"

#include "i18n/Translate.h"
#include "ui/texts/TimeTexts.h"

#include <QStandardItem>
#include <QTextDocument>

#include <utility>

namespace CorvelaneVideo {

QString libraryCodecLabel(const std::string& vcodec)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"h264", "H.264"}, {"hevc", "H.265"}, {"av1", "AV1"},
        {"vp9", "VP9"},    {"mpeg4", "MPEG-4"}, {"mpeg2video", "MPEG-2"},
    };
    for (const auto& [name, label] : labels) {
        if (vcodec == name)
            return QString::fromLatin1(label);
    }
    return QString::fromUtf8(vcodec).toUpper();
}

QString resolutionLabel(int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    // The limits lie below the nominal heights, so a slightly cropped picture keeps its name: 1036
    // rows still give "1080p", while 720×576 falls through to its plain size.
    if (height >= 2000)
        return QStringLiteral("4K");
    if (height >= 1400)
        return QStringLiteral("2K");
    if (height >= 1000)
        return QStringLiteral("1080p");
    if (height >= 700)
        return QStringLiteral("720p");
    return QStringLiteral("%1×%2").arg(width).arg(height);
}

QString cardDetailLine(const LibraryItem& item)
{
    return translateUi(QStringLiteral("%1 · %2"))
        .arg(libraryCodecLabel(item.vcodec), resolutionLabel(item.width, item.height));
}

double resumeFraction(const LibraryItem& item)
{
    return isInProgress(item.duration, item.last_position) ? item.last_position / item.duration : 0.0;
}

QString durationBadge(double seconds)
{
    return seconds > 0.0 ? formatTime(seconds) : QString();
}

QString videoCountText(int n)
{
    return translateUi(n == 1 ? QStringLiteral("%1 video") : QStringLiteral("%1 videos")).arg(n);
}

bool isCardRole(int role)
{
    // Holds only while the roles are consecutive, with PathRole first and FavoriteRole last;
    // CardData sizes its array by the same two ends.
    return role >= PathRole && role <= FavoriteRole;
}

CardData videoCardData(const LibraryItem& item)
{
    CardData card;
    card.setRole(PathRole, QString::fromStdString(item.path));
    card.setRole(TitleRole, QString::fromStdString(item.title));
    card.setRole(BadgeRole, durationBadge(item.duration));
    card.setRole(DetailRole, cardDetailLine(item));
    card.setRole(ProgressRole, resumeFraction(item));
    return card;
}

QStandardItem* standardItem(const CardData& card)
{
    // The item belongs to the caller until a model takes it.
    auto* item = new QStandardItem;
    for (int role = PathRole; role <= FavoriteRole; ++role) {
        if (card.role(role).isValid())
            item->setData(card.role(role), role);
    }
    if (card.toolTip.isValid())
        item->setData(card.toolTip, Qt::ToolTipRole);
    return item;
}

QStandardItem* videoCard(const LibraryItem& item)
{
    return standardItem(videoCardData(item));
}

QString plainToolTip(const QString& text)
{
    // Escaping the text lets a title such as "a<b" show as typed.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace CorvelaneVideo
