// What the page tests share: a library service on a fresh data folder with its videos folder,
// items seeded straight into the database file, the application style sheet, and a probe for
// the context menus the pages run modally. GUI thread of the test.
#pragma once

#include "library/database/LibraryItem.h"
#include "library/service/LibraryService.h"
#include "tests/support/Fixtures.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

class QMenu;
class QWidget;

namespace CorvelaneTest {

struct SeedItem {
    std::string name;  // file name under the videos folder
    double duration = 600;
    int width = 1920;
    int height = 1080;
    std::string vcodec = "h264";
    double lastPosition = 0;
    std::int64_t lastPlayed = 0;
    std::int64_t added = 1;
    bool favorite = false;
    bool hasThumb = false;
    bool createFile = true;
};

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The item of SEED in the library (and its file on disk unless told otherwise).
    CorvelaneVideo::LibraryItem seed(const SeedItem& item);
    void addVideosFolder();
    std::string videoPath(const std::string& name) const;
    void sql(const std::string& statement);

    TempDir dir;
    std::filesystem::path videos;
    CorvelaneVideo::LibraryService service;
};

// A PNG of SIZE filled with COLOR.
void writeImage(const std::filesystem::path& file, QSize size, QColor color);

// Runs ACTION on the next popup menu once it shows (also a submenu), then closes every menu.
// ACTION gets the menu; the probe gives up after TIMEOUTMS.
void whenMenuOpens(std::function<void(QMenu* menu)> action, int timeoutMs = 5000);
// The texts of the menu's actions in order, "-" for a separator, "Name ▸" for a submenu.
QStringList menuTexts(QMenu* menu);
// Triggers the action with TEXT in MENU or one of its submenus.
bool triggerMenuAction(QMenu* menu, const QString& text);

// Keeps the local-file URLs the desktop was asked to open while it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Saves IMAGE as NAME.png under the build folder's test artifacts.
void saveArtifact(const QImage& image, const QString& name);

}  // namespace CorvelaneTest
