// The navigation column at the left of the main window: the library's pages, the tools, About
// and the version. GUI thread. It only shows which page is current and emits requests.
#pragma once

#include <QFrame>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;

namespace CorvelaneVideo {

class Sidebar : public QFrame {
    Q_OBJECT

public:
    enum Page : std::int32_t { Home = 0, Recent = 1, Library = 2, Playlists = 3, Favorites = 4, History = 5, Movies = 6 };
    Q_ENUM(Page)
    enum Tool : std::int32_t { Analyzer = 0, ContactSheet = 1, TrimVideo = 2, Converter = 3, ExtractAudio = 4, MultiView = 5 };
    Q_ENUM(Tool)

    explicit Sidebar(QWidget* parent = nullptr);

    Page page() const { return page_; }
    void setPage(Page page);
    void setVersion(const QString& text);

signals:
    void pageRequested(CorvelaneVideo::Sidebar::Page page);
    void pageChanged(CorvelaneVideo::Sidebar::Page page);
    void toolRequested(CorvelaneVideo::Sidebar::Tool tool);
    void aboutRequested();

private:
    QPushButton* sidebarButton(const QString& text, const char* role);
    void checkPage(Page page);

    Page page_ = Home;
    std::vector<QPushButton*> pageButtons_;
    QLabel* version_ = nullptr;
};

}  // namespace CorvelaneVideo

Q_DECLARE_METATYPE(CorvelaneVideo::Sidebar::Page)
Q_DECLARE_METATYPE(CorvelaneVideo::Sidebar::Tool)
