// The seek-bar preview of a freshly started window under openbox: the first hover must map its
// X window. The pointer really moves (an X pointer warp), so the hover travels the whole way a
// user's does: X motion events, the seek bar, the window and the popup.
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "render/widget/VideoRenderer.h"
#include "ui/controls/ControlBar.h"
#include "ui/controls/PreviewPopup.h"
#include "ui/controls/SeekSlider.h"
#include "window/main/MainWindow.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

// One connection of the test's own to the display, for what the X server says of a window.
class XQuery {
public:
    XQuery() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XQuery() { xcb_disconnect(connection_); }
    XQuery(const XQuery&) = delete;
    XQuery& operator=(const XQuery&) = delete;

    bool ok() const { return !xcb_connection_has_error(connection_); }

    // The owner of the screen's window-manager selection: 0 while no window manager runs.
    xcb_window_t windowManager()
    {
        const char name[] = "WM_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return 0;
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom->atom), nullptr);
        const xcb_window_t window = owner ? owner->owner : 0;
        std::free(owner);
        std::free(atom);
        return window;
    }

    bool viewable(WId window)
    {
        if (window == 0)
            return false;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, static_cast<xcb_window_t>(window)), nullptr);
        const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return result;
    }

    // A window the window manager took into a frame of its own is no longer a child of the root.
    bool framed(WId window)
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, static_cast<xcb_window_t>(window)), nullptr);
        const bool result = tree && tree->parent != tree->root;
        std::free(tree);
        return result;
    }

private:
    xcb_connection_t* connection_;
};

class ManagedWindow : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        windowManager = new QProcess;
        windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    }
    static void TearDownTestSuite()
    {
        windowManager->terminate();
        if (!windowManager->waitForFinished(3000)) {
            windowManager->kill();
            windowManager->waitForFinished(3000);
        }
        delete windowManager;
        windowManager = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(x.ok());
        ASSERT_TRUE(windowManager->waitForStarted(5000)) << "openbox is missing: run scripts/setup";
        ASSERT_TRUE(waitUntil([&] { return x.windowManager() != 0; }, 10000)) << "openbox never took the display";
        // Away from where any window of the test opens, so each start begins outside the window.
        QCursor::setPos(1919, 1079);
        CorvelaneTest::startWithFreshSettings();
        qApp->setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(applicationStyleSheet());
    }
    void TearDown() override
    {
        window.reset();
        qApp->setStyleSheet(QString());
        QSettings().clear();
    }

    static QProcess* windowManager;
    XQuery x;
    CorvelaneTest::VirtualSound sound;
    std::unique_ptr<MainWindow> window;
};

QProcess* ManagedWindow::windowManager = nullptr;

// The X window a widget's window has now: the platform may make it anew at a show, which
// QWidget::internalWinId does not follow.
WId nativeWindow(QWidget* widget)
{
    const QWindow* window = widget->windowHandle();
    return window && window->handle() ? window->winId() : 0;
}

}  // namespace

// Each run is a fresh start as the user makes one: show the window, open the clip, move the
// pointer onto the seek bar once.
TEST_P(ManagedWindow, TheFirstHoverMapsThePreviewWithinTwoHundredMilliseconds)
{
    window = std::make_unique<MainWindow>();
    window->show();
    ASSERT_TRUE(window->openFile(QString::fromStdString(CorvelaneTest::fixture("window/grey.mkv").string())));
    ASSERT_TRUE(waitUntil(
        [&] { return window->windowHandle()->isExposed() && x.framed(window->winId()) && window->renderer->isVisible(); },
        10000))
        << "the window was never managed and shown";
    waitUntil([] { return false; }, 300);  // let the frame's placement reach the window

    // Off the bar first, so that moving onto it is a hover of its own.
    QCursor::setPos(window->renderer->mapToGlobal(window->renderer->rect().center()));
    waitUntil([] { return false; }, 200);
    ASSERT_FALSE(window->previewHovering);

    QElapsedTimer sinceHover;
    QObject::connect(window->controlBar, &ControlBar::previewHover, window.get(), [&] {
        if (!sinceHover.isValid())
            sinceHover.start();
    });
    SeekSlider* slider = window->controlBar->seekSlider();
    QCursor::setPos(slider->mapToGlobal(QPoint(slider->width() / 3, slider->height() / 2)));
    ASSERT_TRUE(waitUntil([&] { return sinceHover.isValid(); }, 5000)) << "the pointer never hovered the seek bar";

    bool viewable = false;
    while (!viewable && sinceHover.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        viewable = x.viewable(nativeWindow(window->previewPopup)) && sinceHover.elapsed() <= 200;
    }
    EXPECT_TRUE(viewable) << "the preview's X window is not viewable " << sinceHover.elapsed()
                          << " ms after the first hover; visible " << window->previewPopup->isVisible() << ", hidden "
                          << window->previewPopup->isHidden();

    QCursor::setPos(window->renderer->mapToGlobal(window->renderer->rect().center()));
    EXPECT_TRUE(waitUntil([&] { return !x.viewable(nativeWindow(window->previewPopup)); }, 2000));
}

INSTANTIATE_TEST_SUITE_P(ThreeStarts, ManagedWindow, ::testing::Range(1, 4));
