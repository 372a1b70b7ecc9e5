// Names of the picture files the window writes (snapshots and contact sheets) and the folder
// they go to. GUI thread only: names are chosen there before a job starts, and the folder's
// test override belongs to that thread too.
#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace CorvelaneVideo {

// The user's pictures folder followed by "/Corvelane Video", created with its parents (a failure
// shows later, as a failed write). The home folder stands in when there is no pictures folder.
QString picturesFolder();

// Tests: LOCATION stands for the system's pictures location (empty: the system gives none);
// nullopt goes back to the system's answer.
void overridePicturesLocation(std::optional<QString> location);

// The file name of VIDEOPATH without its last extension, each character Windows forbids in a
// file name replaced by "_".
QString pictureBaseName(const QString& videoPath);

// SECONDS in whole seconds as hours-minutes-seconds, each at least two digits; the hours do not
// wrap. A negative or unknown time reads 00-00-00.
QString snapshotTimeStamp(double seconds);

// The first snapshot name in FOLDER for BASENAME at STAMP that no file has and no running job has
// reserved ("name 00-00-10.png", then " (2)", " (3)" …).
QString snapshotFileName(const QString& folder, const QString& baseName, const QString& stamp,
                         const QSet<QString>& reserved);

// The same for a contact sheet ("name contact sheet.png", then " (2)" …).
QString contactSheetFileName(const QString& folder, const QString& baseName, const QSet<QString>& reserved);

}  // namespace CorvelaneVideo
