/*
 * Runs one batch conversion from the press of start to the summary. On the GUI thread, start()
 * copies the paths and the controls' values into a Batch and hands it to a detached worker. The
 * worker converts the files in list order and posts every status, progress step and result back to
 * the GUI thread, where the on… handlers change the widgets. The stop flag is shared by both
 * sides: it ends the worker's loop and also serves as each job's cancel flag. A run ends in
 * onSummary, which frees the dialog for the next one.
 */
#include "tools/dialogs/ConvertDialog.h"

#include "i18n/Translate.h"
#include "platform/text/Paths.h"
#include "ui/jobs/DetachedJob.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

#include <filesystem>
#include <system_error>

namespace CorvelaneVideo {

namespace {

QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }

// Mp4, Mkv and M4a all reach the default and get AAC sound.
ConvertAudioCodec codecFor(int preset)
{
    switch (static_cast<ConvertPreset>(preset)) {
    case ConvertPreset::Flac: return ConvertAudioCodec::Flac;
    case ConvertPreset::Ac3: return ConvertAudioCodec::Ac3;
    case ConvertPreset::Mp3: return ConvertAudioCodec::Mp3;
    default: return ConvertAudioCodec::Aac;
    }
}

QString megabytes(std::uint64_t bytes)
{
    const double value = static_cast<double>(bytes) / 1048576.0;
    // One decimal below 10 MiB, none from there on: 5 MiB gives "5.0", 25 MiB gives "25".
    return QString::number(value, 'f', bytes < 10ull * 1048576ull ? 1 : 0);
}

}  // namespace

ConvertJob ConvertDialog::jobTemplate() const
{
    const int preset = presetList->currentData().toInt();
    ConvertJob job;
    // Presets 0 and 1 (Mp4, Mkv) keep a picture; from 2 on the output is sound alone.
    job.video = preset < 2;
    job.maxHeight = sizeList->currentData().toInt();
    job.videoKbps = 0;
    job.quality = qualityList->currentIndex();
    job.audioCodec = codecFor(preset);
    job.stereo = soundList->currentData().toBool();
    job.audioKbps = 192;
    job.audioStream = -1;
    return job;
}

void ConvertDialog::start()
{
    if (running || paths.empty())
        return;
    // The values follow the order of Batch's fields. Everything is read from the widgets here
    // because the worker may not touch them.
    Batch batch{this, stopFlag, paths, folderField->text().trimmed().toStdWString(),
                presetList->currentData().toInt(), jobTemplate()};
    if (!batch.folder.empty()) {
        // A folder that cannot be made shows up as each job's failure to create its file.
        std::error_code ignored;
        std::filesystem::create_directories(platform::pathFromWide(batch.folder), ignored);
    }
    running = true;
    // Cleared before the worker exists: a flag still raised from a stopped run would end its loop
    // before the first file.
    stopFlag->store(false);
    progressBar->setValue(0);
    summaryLabel->setText(ui("Converting…"));
    for (int row = 0; row < fileList->count(); ++row)
        setItemStatus(row, ui("waiting"));
    updateControls();
    // Without a worker no summary would be posted, so it is given here with each file counted as
    // failed; otherwise running would stay set and block the next start. The count comes from the
    // member, as batch has been moved from.
    if (!startDetachedJob([batch = std::move(batch)] { runWorker(batch); }))
        onSummary(0, static_cast<int>(paths.size()), false);
}

// The returned function remembers the last pair it posted: thousandths of the whole batch and
// percent of this file. For index 1 of 4 at fraction 0.5 the pair is (375, 50); at 0.501 it is the
// same, so nothing is posted. The pair sits behind a shared_ptr so that copies of the
// std::function share one memory.
std::function<void(double)> ConvertDialog::progressPoster(QPointer<ConvertDialog> dialog, int index, int count)
{
    // Only a change of what is shown is posted: the engine reports every packet.
    auto shown = std::make_shared<std::pair<int, int>>(-1, -1);
    return [dialog, index, count, shown](double fraction) {
        const std::pair<int, int> now{static_cast<int>((index + fraction) / count * 1000.0),
                                      static_cast<int>(fraction * 100.0)};
        if (*shown == now)
            return;
        *shown = now;
        postToGuiFor(dialog, [index, count, fraction](ConvertDialog* target) {
            target->onProgress(index, count, fraction);
        });
    };
}

void ConvertDialog::runWorker(const Batch& batch)
{
    const int count = static_cast<int>(batch.paths.size());
    int converted = 0;
    int failed = 0;
    for (int i = 0; i < count && !batch.stopFlag->load(); ++i) {
        const std::wstring& source = batch.paths[static_cast<std::size_t>(i)];
        ConvertJob job = batch.job;
        job.input = source;
        // Worked out just before each conversion, not for the whole list in advance, so that it
        // sees files written earlier in the batch: a.avi and a.mov in one folder become "a
        // (converted).mp4" and "a (converted) (2).mp4".
        job.output = convertedOutputPath(source, batch.folder, batch.preset);
        job.cancel = batch.stopFlag;
        job.progress = progressPoster(batch.dialog, i, count);
        postToGuiFor(batch.dialog, [i](ConvertDialog* dialog) { dialog->setItemStatus(i, ui("0 %")); });
        ConvertResult result;
        if (job.output.empty())
            result.message = "every name up to \"(converted) (999)\" is taken";
        else
            result = runConvert(job);
        // A cancelled file counts neither as converted nor as failed, and nor do files the loop
        // did not reach.
        if (result.ok)
            ++converted;
        else if (!result.cancelled)
            ++failed;
        postToGuiFor(batch.dialog, [i, result](ConvertDialog* dialog) { dialog->onItemResult(i, result); });
    }
    const bool stopped = batch.stopFlag->load();
    postToGuiFor(batch.dialog, [converted, failed, stopped](ConvertDialog* dialog) {
        dialog->onSummary(converted, failed, stopped);
    });
}

void ConvertDialog::onProgress(int index, int count, double fraction)
{
    // A report that arrives once the run has ended must not move the bar or overwrite a final
    // status.
    if (!running)
        return;
    ++progressReportCount;
    progressBar->setValue(static_cast<int>((index + fraction) / count * 1000.0));
    setItemStatus(index, QString::number(static_cast<int>(fraction * 100.0)) + ui(" %"));
}

void ConvertDialog::onItemResult(int index, const ConvertResult& result)
{
    if (result.ok)
        setItemStatus(index, ui("done · ") + megabytes(result.bytes) + ui(" MB"));
    else if (result.cancelled)
        setItemStatus(index, ui("stopped"));
    else
        setItemStatus(index, ui("error: ") + QString::fromStdString(result.message));
}

// Reached from the worker's last post or from a failed start. running is cleared before the
// controls are updated, and the signal comes last, so a receiver finds the dialog idle. After a
// stop the bar stays where it was.
void ConvertDialog::onSummary(int converted, int failed, bool stopped)
{
    running = false;
    if (stopped) {
        summaryLabel->setText(ui("Stopped. Files done: %1.").arg(converted));
    } else {
        progressBar->setValue(1000);
        summaryLabel->setText(ui("Done: %1, failed: %2.").arg(QString::number(converted), QString::number(failed)));
    }
    updateControls();
    emit allFinished(converted, failed);
}

}  // namespace CorvelaneVideo
