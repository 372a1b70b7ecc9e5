// Dark title bars for the program's top-level windows as they are shown.
#include "app/startup/Startup.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace CorvelaneVideo {

namespace {

class TitleBarStyler : public QObject {
public:
    explicit TitleBarStyler(QObject* parent) : QObject(parent) {}

    // Installed on the application, this sees the events of its objects before they do. It only
    // looks: the base class returns false, so the show event still reaches the widget. A window
    // shown again is styled again.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            style(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    // Pop-ups, tool tips and frameless windows draw no title bar of the system's.
    static void style(QWidget* widget)
    {
        // Child widgets must leave before winId is called, which would force a native window on
        // them.
        if (!widget->isWindow() || widget->windowFlags().testFlag(Qt::FramelessWindowHint))
            return;
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            return;
        const auto handle = reinterpret_cast<win::HWND>(widget->winId());
        // Colours are in COLORREF order, blue-green-red: 0x14110F is red 0x0F, green 0x11, blue
        // 0x14.
        const win::DWORD values[][2] = {{win::DWMWA_USE_IMMERSIVE_DARK_MODE, 1},
                                        {win::DWMWA_CAPTION_COLOR, 0x14110F},
                                        {win::DWMWA_TEXT_COLOR, 0xDFE9EF},
                                        {win::DWMWA_BORDER_COLOR, 0x20262A}};
        // Results are ignored, so an attribute the system refuses does not stop the others.
        for (const auto& value : values)
            win::DwmSetWindowAttribute(handle, value[0], &value[1], sizeof value[1]);
    }
};

}  // namespace

void installTitleBarStyler(QApplication& app)
{
    app.installEventFilter(new TitleBarStyler(&app));
}

}  // namespace CorvelaneVideo
