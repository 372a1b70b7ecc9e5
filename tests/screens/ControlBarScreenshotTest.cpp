// The control bar on a real X server, in the application's style: what its buttons look like.
#include "tests/support/WindowTestKit.h"

#include "ui/controls/ControlBar.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

class ControlBarShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        qApp->setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(applicationStyleSheet());
        bar = std::make_unique<ControlBar>();
        bar->setGeometry(100, 100, 960, bar->sizeHint().height());
        bar->show();
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }, 5000));
        waitUntil([] { return false; }, 300);  // let the X server show it
    }
    void TearDown() override
    {
        bar.reset();
        qApp->setStyleSheet(QString());
    }

    QImage shot(const char* name)
    {
        QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/window");
        QDir().mkpath(folder);
        image.save(folder + "/" + name + ".png");
        return image;
    }

    QToolButton* button(const char* name) const
    {
        for (QToolButton* candidate : bar->findChildren<QToolButton*>())
            if (candidate->accessibleName() == QLatin1String(name))
                return candidate;
        return nullptr;
    }

    // The brightest pixel of a button on the screen: the colour its outline icon is drawn in, a
    // little darker where the thin stroke does not cover a whole pixel.
    static QColor strokeColour(const QImage& image, QToolButton* button)
    {
        const QRect area(button->mapToGlobal(QPoint(0, 0)), button->size());
        QRgb brightest = qRgb(0, 0, 0);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) > qGray(brightest))
                    brightest = image.pixel(x, y);
        return QColor(brightest);
    }

    static bool near(const QColor& colour, const char* hex, int tolerance)
    {
        const QColor want(QString::fromLatin1(hex));
        return std::abs(colour.red() - want.red()) <= tolerance && std::abs(colour.green() - want.green()) <= tolerance &&
               std::abs(colour.blue() - want.blue()) <= tolerance;
    }

    std::unique_ptr<ControlBar> bar;
};

}  // namespace

// Previous and next stand disabled until a neighbour exists; stop is always enabled.
TEST_F(ControlBarShots, DisabledButtonsDrawTheirIconsInTheDimTextColour)
{
    QToolButton* previous = button("Previous (comes with the playlist)");
    QToolButton* next = button("Next (comes with the playlist)");
    QToolButton* stop = button("Stop");
    ASSERT_TRUE(previous && next && stop);
    ASSERT_FALSE(previous->isEnabled());

    QImage image = shot("control-bar-disabled");
    const QColor dim = strokeColour(image, previous);
    EXPECT_TRUE(near(dim, "#6e675f", 16)) << dim.name().toStdString();
    EXPECT_TRUE(near(strokeColour(image, next), "#6e675f", 16)) << strokeColour(image, next).name().toStdString();
    EXPECT_TRUE(near(strokeColour(image, stop), "#efe9df", 24)) << strokeColour(image, stop).name().toStdString();

    bar->setNeighbours(true, true);
    waitUntil([] { return false; }, 300);
    image = shot("control-bar-enabled");
    EXPECT_TRUE(near(strokeColour(image, previous), "#efe9df", 24)) << strokeColour(image, previous).name().toStdString();
}
