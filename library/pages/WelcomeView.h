// The start page: the logo, the wordmark and a hint while the library has nothing to offer,
// else strips of cards. GUI thread; it emits requests and reads the service it is given (not
// owned). It refreshes when shown and 350 ms after the last library change while visible.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class QStandardItemModel;
class QTimer;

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SectionWidgets {
        QWidget* widget = nullptr;
        QLabel* title = nullptr;
        QPushButton* seeAll = nullptr;
        QListView* strip = nullptr;
        QStandardItemModel* model = nullptr;
    };

    QWidget* makeEmptyPage();
    QWidget* makeStripsPage();
    SectionWidgets makeSection(const QString& title, Section section, QWidget* parent);
    int fillStrip(SectionWidgets& section, Section which);

    LibraryService* service_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    std::array<SectionWidgets, 3> sections_;
    QTimer* refreshTimer_ = nullptr;
};

}  // namespace CorvelaneVideo

Q_DECLARE_METATYPE(CorvelaneVideo::WelcomeView::Section)
