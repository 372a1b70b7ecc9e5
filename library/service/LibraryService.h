// The library's centre on the GUI thread: the data folder's library files, the GUI thread's
// database and the background scan. Every call on the GUI thread; signals arrive there.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace CorvelaneVideo {

class LibraryDatabase;

class LibraryService : public QObject {
    Q_OBJECT

public:
    explicit LibraryService(QObject* parent = nullptr);
    ~LibraryService() override;

    bool open(const QString& dataFolder, QString& error);
    void rescan();
    std::vector<std::wstring> folders() const;
    LibraryDatabase& database();
    bool isScanning() const;

signals:
    void itemsChanged();
    void thumbnailReady(QString path);

private:
    std::unique_ptr<LibraryDatabase> database_;
    QString dataFolder_;
};

}  // namespace CorvelaneVideo
