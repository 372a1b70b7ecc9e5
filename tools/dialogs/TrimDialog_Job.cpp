/*
 * Checks the dialog's fields, builds a TrimJob from them and runs it on a detached thread. start
 * refuses bad input through finish, or marks the dialog as running and hands a Work bundle to
 * runWorker. Progress and the result come back as calls posted to the GUI thread, to onProgress
 * and showResult. Both refusals and real results end in finish, which resets the running state and
 * emits the signal.
 */
#include "tools/dialogs/TrimDialog.h"

#include "i18n/Translate.h"
#include "platform/text/Paths.h"
#include "ui/jobs/DetachedJob.h"
#include "ui/texts/TimeTexts.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace CorvelaneVideo {

namespace {

QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }

// Something is there, a dangling link too; a state that cannot be read is not taken as free.
bool somethingAt(const std::filesystem::path& output)
{
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(output, ignored);
    // An unreadable state comes with the type "none": it is not taken as free.
    return status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

QString TrimDialog::outputRefusal(const QString& output) const
{
    if (output.isEmpty())
        return ui("Choose where to save.");
    const std::filesystem::path target = platform::pathFromUtf16(output.toStdU16String());
    if (somethingAt(target))
        return ui("This file already exists: choose another name.");
    std::error_code error;
    if (std::filesystem::equivalent(target, platform::pathFromWide(path), error))
        return ui("You cannot save over the source file.");
    return {};
}

// Returns false and fills the refusal when no job can be made. The stream list stays empty when
// every listed track is ticked; otherwise it names the streams to take.
bool TrimDialog::buildJob(TrimJob& job, double from, double to, QString& refusal) const
{
    if (mode() == Mode::AudioOnly) {
        if (soundTrackCombo->currentIndex() < 0) {
            refusal = ui("The file has no sound.");
            return false;
        }
        job.streams = {soundTrackCombo->currentData().toInt()};
        job.start = std::max(from, 0.0);
        // The order of the times is enforced only for clips. In audio mode, from 30 and to 10
        // gives an end of 0.0, which stands for the end of the file.
        job.end = from < to ? endTime() : 0.0;
        // A start within a millisecond of zero, with no end set, becomes exactly 0: the whole
        // track is meant.
        if (from <= 0.001 && endTime() == 0.0)
            job.start = 0.0;
        return true;
    }
    job.start = from;
    job.end = endTime();
    bool everyTicked = true;
    for (int row = 0; row < trackList->count(); ++row)
        everyTicked = everyTicked && trackList->item(row)->checkState() == Qt::Checked;
    if (everyTicked)
        return true;
    for (const StreamInfo& stream : info.streams) {
        // The video has no row in the list, so it is added here without a tick. Streams that are
        // neither video nor listed stay out once a single track is unticked.
        bool chosen = stream.kind == StreamKind::Video;
        for (int row = 0; row < trackList->count() && !chosen; ++row) {
            const QListWidgetItem* item = trackList->item(row);
            chosen = item->data(Qt::UserRole).toInt() == stream.index && item->checkState() == Qt::Checked;
        }
        if (chosen)
            job.streams.push_back(stream.index);
    }
    return true;
}

void TrimDialog::start()
{
    if (running)
        return;
    double from = 0.0;
    double to = 0.0;
    if (!parseTime(fromField->text(), &from) || !parseTime(toField->text(), &to))
        return finish(false, ui("Invalid time."));
    if (mode() == Mode::Clip && from >= to)
        return finish(false, ui("The end must be after the start."));
    const QString output = outputField->text().trimmed();
    if (const QString refusal = outputRefusal(output); !refusal.isEmpty())
        return finish(false, refusal);
    Work work{this, stopFlag, {}, output};
    work.job.input = path;
    work.job.output = output.toStdWString();
    if (QString refusal; !buildJob(work.job, from, to, refusal))
        return finish(false, refusal);

    running = true;
    // An earlier Stop leaves the flag raised. It must be lowered before the thread starts, or the
    // new job would be cancelled at once.
    stopFlag->store(false);
    progressBar->setValue(0);
    statusLabel->setText(ui("Saving…"));
    updateHint();

    const double start = work.job.start;
    // An end of 0.0 gives the bar no span, so the file's duration takes its place, with a small
    // minimum when that is unknown.
    const double end = work.job.end > 0.0 ? work.job.end : std::max(info.duration, 0.001);
    // The last posted value is held by pointer so that copies of the callback share it. It starts
    // at -1, which lets the first value, 0, through.
    auto shown = std::make_shared<int>(-1);
    work.job.progress = [guard = work.dialog, start, end, shown](double time) {
        // For a clip from 10 s to 20 s, a report at 12.5 s gives 0.25 and a bar value of 250.
        // Times before the start, possible because the cut moves back to a key frame, are clamped
        // to 0.
        const double fraction = std::clamp((time - start) / std::max(end - start, 0.001), 0.0, 1.0);
        const int value = static_cast<int>(fraction * 1000.0);
        // The trimmer reports every packet: only a new bar value is worth a post.
        if (value == *shown)
            return;
        *shown = value;
        postToGuiFor(guard, [value](TrimDialog* dialog) { dialog->onProgress(value); });
    };
    work.job.cancel = stopFlag;
    // When no thread starts, no result will arrive, so finish has to clear the running state here.
    if (!startDetachedJob([work = std::move(work)] { runWorker(work); }))
        finish(false, ui("Failed: ") + QStringLiteral("no thread could be started"));
}

void TrimDialog::runWorker(const Work& work)
{
    // This runs on the worker thread and must not touch the dialog's members; the posted call does
    // that on the GUI thread.
    TrimResult result = runTrim(work.job);
    postToGuiFor(work.dialog, [result = std::move(result), output = work.output](TrimDialog* dialog) {
        dialog->showResult(result, output);
    });
}

void TrimDialog::onProgress(int value)
{
    // A report handled when no job is running is dropped, so it cannot overwrite the bar value set
    // by finish.
    if (!running)
        return;
    ++progressReportCount;
    progressBar->setValue(value);
}

void TrimDialog::finish(bool success, const QString& message)
{
    // The flag is cleared before updateHint, which reads it to enable Save and disable Stop. The
    // signal comes last, so its receivers find the dialog idle and may start again.
    running = false;
    statusLabel->setText(message);
    progressBar->setValue(success ? 1000 : 0);
    updateHint();
    emit finished(success, message);
}

void TrimDialog::showResult(const TrimResult& result, const QString& output)
{
    if (!result.ok) {
        finish(false, result.cancelled ? ui("Stopped.")
                                        : ui("Failed: ") + QString::fromStdString(result.message));
        return;
    }
    QString message = ui("Done: ") + QDir::toNativeSeparators(output)
                      + ui(". Clip start: %1.").arg(formatTime(result.clipStart));
    // Left-out tracks do not make the job a failure; their number is added to the success message.
    if (!result.leftOut.empty())
        message += ui(" %1 tracks were left out: this file type does not accept them.")
                       .arg(static_cast<int>(result.leftOut.size()));
    finish(true, message);
}

}  // namespace CorvelaneVideo
