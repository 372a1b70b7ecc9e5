// The report dialog: the exact text of a problem report, a description, the file-name toggle,
// saving and one upload at a time. GUI thread; the upload runs on a detached job holding copies
// of its inputs and a guarded pointer, so closing the dialog never waits for it.
#pragma once

#include "reports/ProblemReport.h"
#include "reports/ReportUpload.h"

#include <QDialog>
#include <QPointer>

#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace CorvelaneVideo {

class ReportDialog : public QDialog {
    Q_OBJECT

public:
    ReportDialog(const ProblemReport& report, QWidget* parent);

    void rebuildText();
    void saveToFile();
    void send();
    static void sendWorker(QPointer<ReportDialog> guard, std::string text, std::string address, std::string version);
    void finishSend(const SendResult& result);

    ProblemReport report;
    QPlainTextEdit* reportView = nullptr;
    QPlainTextEdit* descriptionEdit = nullptr;
    QCheckBox* includeFileNamesBox = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;
    bool sending = false;

signals:
    void reportSent();
};

// Writes TEXT to PATH with CR LF line ends and no byte-order mark, through a temporary file
// renamed into place. False when any step failed, also where no temporary file can be made
// beside PATH: the old file at PATH then stays as it was, and no cut file is left.
bool writeReportFile(const QString& path, const std::string& text);

}  // namespace CorvelaneVideo
