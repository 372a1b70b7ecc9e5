// The library page: the library's videos as cards with search, sort and filters, and the
// playlists. GUI thread; it emits requests that the main window carries out.
#pragma once

#include <QWidget>

namespace CorvelaneVideo {

class LibraryService;

class LibraryView : public QWidget {
    Q_OBJECT

public:
    enum Mode : int { All = 0, Continue = 1, Recent = 2, Playlists = 3, Favorites = 4, RecentlyPlayed = 5 };

    LibraryView(LibraryService* service, QWidget* parent = nullptr);

    void setMode(int mode);
    void refresh();
    void updateStatus();
    void updateThumbnail(const QString& path);
    void focusCards();
    void setAutoNext(bool on);
    void setBackButtonVisible(bool on);
    void setFilterButtonsVisible(bool on);
    void setLargeCards(bool on);

signals:
    void playRequested(QString path);
    void closeRequested();
    void playlistPlayRequested(qlonglong playlistId, int index);
    void autoNextToggled(bool on);
    void deleteFileRequested(QString path);

private:
    LibraryService* service_ = nullptr;
    int mode_ = All;
    bool autoNext_ = true;
    bool largeCards_ = false;
};

}  // namespace CorvelaneVideo
