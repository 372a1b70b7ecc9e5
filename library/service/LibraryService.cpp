#include "library/service/LibraryService.h"

#include <QDir>

namespace CorvelaneVideo {

// Holds no database yet: a library without one shows nothing and remembers nothing.
class LibraryDatabase {};

LibraryService::LibraryService(QObject* parent) : QObject(parent), database_(std::make_unique<LibraryDatabase>()) {}

LibraryService::~LibraryService() = default;

bool LibraryService::open(const QString& dataFolder, QString&)
{
    dataFolder_ = dataFolder;
    QDir().mkpath(dataFolder + QStringLiteral("/thumbs"));
    return true;
}

void LibraryService::rescan() {}

std::vector<std::wstring> LibraryService::folders() const { return {}; }

LibraryDatabase& LibraryService::database() { return *database_; }

bool LibraryService::isScanning() const { return false; }

}  // namespace CorvelaneVideo
