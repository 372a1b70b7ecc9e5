// The start page: the logo, the wordmark and a hint while the library has nothing to offer,
// else strips of cards. GUI thread; it emits requests and reads the service it is given.
#pragma once

#include <QWidget>

#include <cstdint>

namespace CorvelaneVideo {

class LibraryService;

class WelcomeView : public QWidget {
    Q_OBJECT

public:
    enum Section : std::int32_t { ContinueWatching = 0, RecentlyAdded = 1, Favorites = 2 };
    Q_ENUM(Section)

    explicit WelcomeView(QWidget* parent = nullptr);

    void setService(LibraryService* service);
    void refresh();

signals:
    void playRequested(QString path);
    void seeAllRequested(CorvelaneVideo::WelcomeView::Section section);

private:
    LibraryService* service_ = nullptr;
};

}  // namespace CorvelaneVideo

Q_DECLARE_METATYPE(CorvelaneVideo::WelcomeView::Section)
