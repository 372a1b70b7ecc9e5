/*
 * Sets up a library service on a temporary data folder and fills it for the page tests. SetUp()
 * must run first: it creates the videos folder that the paths are built on and opens the database
 * file that sql() later reaches through a second connection. seed() uses both ways, the service
 * for the item and SQL for the rest. The free functions write images and answer popup menus from a
 * timer while the menu blocks its caller.
 */
#include "tests/library/pages/PagesTestKit.h"

#include "library/database/LibraryPath.h"
#include "ui/theme/StyleSheet.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QTimer>

#include <sqlite3.h>

#include <fstream>
#include <memory>

namespace CorvelaneTest {

using namespace CorvelaneVideo;

void PagesTest::SetUp()
{
    // Application-wide state that outlasts the test, so TearDown() clears it again.
    qApp->setStyleSheet(applicationStyleSheet());
    videos = dir / "videos";
    std::filesystem::create_directories(videos);
    QString error;
    ASSERT_TRUE(service.open(QString::fromStdString((dir / "data").string()), error)) << error.toStdString();
}

void PagesTest::TearDown() { qApp->setStyleSheet(QString()); }

std::string PagesTest::videoPath(const std::string& name) const
{
    return libraryPath(videos / name);
}

void PagesTest::addVideosFolder()
{
    ASSERT_TRUE(service.database().addFolder(videos));
}

// sqlite3_exec() runs several statements separated by semicolons in one call. The connection is
// closed each time, so no lock stays behind.
void PagesTest::sql(const std::string& statement)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "data" / "library.db").string().c_str(), &raw), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(raw, statement.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(raw);
}

LibraryItem PagesTest::seed(const SeedItem& s)
{
    if (s.createFile)
        std::ofstream(videos / s.name) << "video";
    LibraryItem item;
    item.path = videoPath(s.name);
    item.title = std::filesystem::path(s.name).stem().string();
    // Matches the five bytes of "video" written above.
    item.size = 5;
    item.mtime = 1;
    item.added = s.added;
    item.duration = s.duration;
    item.width = s.width;
    item.height = s.height;
    item.vcodec = s.vcodec;
    EXPECT_TRUE(service.database().upsertItem(item));
    char text[512];
    std::snprintf(text, sizeof text,
                  "UPDATE items SET last_position=%.3f, last_played=%lld, favorite=%d, has_thumb=%d, added=%lld "
                  "WHERE path='%s'",
                  s.lastPosition, static_cast<long long>(s.lastPlayed), s.favorite ? 1 : 0, s.hasThumb ? 1 : 0,
                  static_cast<long long>(s.added), item.path.c_str());
    sql(text);
    // Read back, so the caller also gets the values set by SQL.
    return *service.database().itemByPath(videos / s.name);
}

// Writes PNG data even under a .jpg name. PNG is lossless, so tests can compare exact colours.
void writeImage(const std::filesystem::path& file, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// Call it before opening the menu: the timer then fires inside the menu's own event loop.
void whenMenuOpens(std::function<void(QMenu* menu)> action, int timeoutMs)
{
    auto* timer = new QTimer(qApp);
    auto elapsed = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, timeoutMs, action = std::move(action)] {
        *elapsed += 20;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->isVisible()) {
            // Stopped before the action runs, since the action may spin an event loop and a
            // further tick would run it twice.
            timer->stop();
            timer->deleteLater();
            action(menu);
            // Closing the popups lets the blocked call that opened the menu return.
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        } else if (*elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("-");
        else if (action->menu())
            texts << action->text() + QStringLiteral(" ▸");
        else
            texts << action->text();
    }
    return texts;
}

// Searches depth first and stops at the first match. A submenu's own title is not triggered.
bool triggerMenuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->menu() && triggerMenuAction(action->menu(), text))
            return true;
        if (!action->menu() && !action->isSeparator() && action->text() == text) {
            action->trigger();
            return true;
        }
    }
    return false;
}

UrlCatcher::UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }

// The handler is registered for the whole process and would otherwise keep pointing to a destroyed
// object.
UrlCatcher::~UrlCatcher() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

void saveArtifact(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/pages");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace CorvelaneTest
