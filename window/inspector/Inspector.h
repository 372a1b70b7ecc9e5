// The column beside the picture that shows the picture, sound and subtitle panels as tabs.
// GUI thread; the panels stay owned by the window and are only shown here.
#pragma once

#include <QFrame>

class QTabWidget;

namespace CorvelaneVideo {

class Inspector : public QFrame {
    Q_OBJECT

public:
    enum Tab : int { Picture = 0, Sound = 1, Subtitles = 2 };

    explicit Inspector(QWidget* parent = nullptr);

    void setPanels(QWidget* picture, QWidget* sound, QWidget* subtitles);
    void showTab(Tab tab);
    Tab currentTab() const;

signals:
    void closeRequested();

private:
    QTabWidget* tabs_ = nullptr;
};

}  // namespace CorvelaneVideo
