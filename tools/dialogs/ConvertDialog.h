// The tool window for the batch conversion of media files. GUI thread; one detached worker
// converts the listed files one after another and reaches the dialog only through queued,
// QPointer-guarded calls. It shares only the stop flag, which the destructor raises.
//   ConvertDialog.cpp        the controls, the file list (sameSourcePath) and the output folder
//   ConvertDialog_Batch.cpp  the batch job, its worker and its progress and results
//   ConvertedOutputPath.cpp  convertedOutputPath
#pragma once

#include "platform/files/FileNameRules.h"
#include "tools/convert/ConvertJob.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace CorvelaneVideo {

// The preset list's values, in list order.
enum class ConvertPreset : int { Mp4 = 0, Mkv = 1, M4a = 2, Flac = 3, Ac3 = 4, Mp3 = 5 };

// Where the converted SOURCE goes: "stem (converted).ext", then "stem (converted) (n).ext" for
// n from 2 while a name is taken. Empty when every name up to 999 is taken, so nothing is ever
// written over. Paths are taken apart by the system's file name rules, or by RULES.
std::wstring convertedOutputPath(const std::wstring& source, const std::wstring& folder, int preset);
std::wstring convertedOutputPath(const std::wstring& source, const std::wstring& folder, int preset,
                                 const platform::FileNameRules& rules);

// Whether A and B are the same path element by element (a run of the separators of RULES counts
// as one, letter case counts).
bool sameSourcePath(const std::wstring& a, const std::wstring& b, const platform::FileNameRules& rules);

class ConvertDialog : public QDialog {
    Q_OBJECT

public:
    explicit ConvertDialog(QWidget* parent = nullptr);
    ~ConvertDialog() override;

    // Appends every path not listed yet (by sameSourcePath under the system's rules).
    void queueFiles(const std::vector<std::wstring>& newPaths);
    void start();
    void updateControls();
    void setItemStatus(int row, const QString& status);

    const std::vector<std::wstring>& listedPaths() const { return paths; }
    bool isRunning() const { return running; }
    // How many progress reports reached the dialog: one per change of what it shows.
    int progressReports() const { return progressReportCount; }

signals:
    void allFinished(int converted, int failed);

private:
    // What the worker thread owns: copies of everything but the dialog.
    struct Batch {
        QPointer<ConvertDialog> dialog;
        std::shared_ptr<std::atomic<bool>> stopFlag;
        std::vector<std::wstring> paths;
        std::wstring folder;
        int preset = 0;
        ConvertJob job;
    };
    static void runWorker(const Batch& batch);
    static std::function<void(double)> progressPoster(QPointer<ConvertDialog> dialog, int index, int count);

    void buildControls();
    void addFiles();
    void removeSelected();
    void chooseFolder();
    ConvertJob jobTemplate() const;
    void onProgress(int index, int count, double fraction);
    void onItemResult(int index, const ConvertResult& result);
    void onSummary(int converted, int failed, bool stopped);

    std::vector<std::wstring> paths;
    bool running = false;
    std::shared_ptr<std::atomic<bool>> stopFlag;
    int progressReportCount = 0;

    QListWidget* fileList = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QComboBox* presetList = nullptr;
    QComboBox* sizeList = nullptr;
    QComboBox* qualityList = nullptr;
    QComboBox* soundList = nullptr;
    QLineEdit* folderField = nullptr;
    QPushButton* folderButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* summaryLabel = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* closeButton = nullptr;
};

}  // namespace CorvelaneVideo
