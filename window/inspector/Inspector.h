// The column beside the picture that shows the picture, sound and subtitle pages as tabs, each
// in a scroll area, with a close button. GUI thread; the inspector owns the scroll areas and
// through them the pages, which live as long as the window.
#pragma once

#include <QFrame>

class QScrollArea;
class QTabWidget;

namespace CorvelaneVideo {

class Inspector : public QFrame {
    Q_OBJECT

public:
    enum Tab : int { Picture = 0, Sound = 1, Subtitles = 2 };
    Q_ENUM(Tab)

    explicit Inspector(QWidget* parent = nullptr);
    ~Inspector() override;

    void setPanels(QWidget* picture, QWidget* sound, QWidget* subtitles);
    // A new tab of TITLE holding PAGE in a scroll area.
    QScrollArea* wrapInScrollArea(QWidget* page, const QString& title);
    Tab currentTab() const;
    void setCurrentTab(Tab tab);
    void showTab(Tab tab) { setCurrentTab(tab); }

signals:
    void tabChanged(CorvelaneVideo::Inspector::Tab tab);
    void closeRequested();

public:
    QTabWidget* tabs = nullptr;
};

}  // namespace CorvelaneVideo
