// The tool window that cuts a clip or extracts the sound by stream copy. GUI thread; its job
// runs on a detached thread that reaches the dialog only through queued, QPointer-guarded
// calls and shares only the stop flag, which the destructor raises.
//   TrimDialog.cpp      the controls, the mode, the times, the tracks and the output path
//   TrimDialog_Job.cpp  the job, its worker, progress and result
#pragma once

#include "media/probe/MediaInfo.h"
#include "tools/trim/TrimJob.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace CorvelaneVideo {

// The sound file's extension for a stream-copied track of CODEC (".mka" when none fits).
QString audioExtensionForCodec(const std::string& codec);

class TrimDialog : public QDialog {
    Q_OBJECT

public:
    // The mode combo's rows, in their order.
    enum class Mode : int {
        Clip = 0,       // cuts a clip
        AudioOnly = 1,  // extracts one sound track
    };

    TrimDialog(const std::wstring& path, const MediaInfo& info, double position, QWidget* parent = nullptr);
    ~TrimDialog() override;

    // A Mode's number (any other is Clip); the output field gets the mode's default name.
    void setMode(int mode);
    // The Save action: checks the fields, then starts the job (or refuses with a message).
    void start();
    bool isRunning() const { return running; }
    // How many progress reports reached the dialog: one per change of the bar's value.
    int progressReports() const { return progressReportCount; }

    // The live playing position, read by the "Current position" buttons; set by the owner.
    std::function<double()> currentPosition;

signals:
    void finished(bool success, const QString& message);

private:
    struct Work {
        QPointer<TrimDialog> dialog;
        std::shared_ptr<std::atomic<bool>> stopFlag;
        TrimJob job;
        QString output;
    };
    static void runWorker(const Work& work);

    void buildControls();
    QWidget* buildTimeGrid(QWidget* card);
    QWidget* buildTrackBoxes(QWidget* card);
    Mode mode() const;
    void updateHint();
    double endTime() const;
    QString defaultOutputPath() const;
    void browseOutput();
    void finish(bool success, const QString& message);
    void showResult(const TrimResult& result, const QString& output);
    void onProgress(int value);
    void onAudioTrackChanged();
    void setToCurrent(QLineEdit* field);
    void onCloseClicked();
    // The refusal text for the output path, or empty when it may be written.
    QString outputRefusal(const QString& output) const;
    bool buildJob(TrimJob& job, double from, double to, QString& refusal) const;

    std::wstring path;
    MediaInfo info;
    double position = 0.0;
    bool running = false;
    std::shared_ptr<std::atomic<bool>> stopFlag;
    int progressReportCount = 0;

    QComboBox* modeCombo = nullptr;
    QLineEdit* fromField = nullptr;
    QLineEdit* toField = nullptr;
    QLabel* timeHint = nullptr;
    QListWidget* trackList = nullptr;
    QWidget* tracksBox = nullptr;
    QComboBox* soundTrackCombo = nullptr;
    QWidget* soundTrackBox = nullptr;
    QLineEdit* outputField = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* stopButton = nullptr;
};

}  // namespace CorvelaneVideo
