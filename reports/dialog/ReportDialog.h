// The report dialog: the exact text of a problem report, a description, the file-name toggle,
// saving and one upload at a time. What is saved or sent is always the text for the description
// and the toggle as they stand, also while a rebuild waits for typing to pause. GUI thread; the
// upload runs on a detached job holding copies of its inputs and a guarded pointer, so closing
// the dialog never waits for it.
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
class QTimer;

namespace CorvelaneVideo {

class ReportDialog : public QDialog {
    Q_OBJECT

public:
    ReportDialog(const ProblemReport& report, QWidget* parent);

    // Rebuilds at once and ends a pending rebuild; the check box's toggle calls it directly.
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
    // Typing restarts it; the text is rebuilt once typing has paused this long, since a rebuild
    // reads the machine's state and masks the whole text. Save and Send rebuild first when it runs.
    QTimer* rebuildTimer = nullptr;
    static constexpr int rebuildPauseMs = 300;

signals:
    void reportSent();
};

// Writes TEXT to PATH with CR LF line ends and no byte-order mark, through a temporary file
// renamed into place. False when any step failed, also where no temporary file can be made
// beside PATH: the old file at PATH then stays as it was, and no cut file is left.
bool writeReportFile(const QString& path, const std::string& text);

}  // namespace CorvelaneVideo
