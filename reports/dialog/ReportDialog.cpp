/*
 * Shows a problem report as text, lets the user add to it, and saves or uploads exactly the text
 * in view. The stored record, the description and the check box feed rebuildText, which fills the
 * read-only view; saving and sending take their text from that view. An upload leaves the GUI
 * thread through sendWorker and comes back through finishSend, which also handles a job that could
 * not start. The sending flag spans that whole path.
 */
#include "reports/dialog/ReportDialog.h"

#include "i18n/Translate.h"
#include "reports/MakerSite.h"
#include "ui/jobs/DetachedJob.h"
#include "ui/theme/ThemedDialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace CorvelaneVideo {

namespace {

QPushButton* reportButton(const QString& text, const char* kind, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("kind", QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(96);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one, Send
    // included.
    button->setAutoDefault(false);
    return button;
}

QByteArray withCrLf(const std::string& text)
{
    QByteArray bytes;
    // Room for one added byte in sixteen: 1600 bytes reserve 1700, enough for 100 line ends. More
    // line ends only make the array grow. The text must come with bare line feeds, since a
    // carriage return already there would be doubled.
    bytes.reserve(static_cast<qsizetype>(text.size() + text.size() / 16));
    for (const char c : text) {
        if (c == '\n')
            bytes.append('\r');
        bytes.append(c);
    }
    return bytes;
}

}  // namespace

bool writeReportFile(const QString& path, const std::string& text)
{
    const QByteArray bytes = withCrLf(text);
    // No direct write where no temporary file can be made beside the target: emptying the old
    // file first and failing to write it whole then loses it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The write and the flush are checked before the rename: a commit after a failed flush
    // still renames the cut file into place and reports success.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        // After cancelWriting, commit only discards the temporary file, so its result is not
        // needed and the old file stays in place.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

ReportDialog::ReportDialog(const ProblemReport& record, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), report(record)
{
    setWindowTitle(translateUi(QStringLiteral("Corvelane Video")));
    setMinimumSize(640, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(dialogHeader(translateUi(QStringLiteral("HELP")), translateUi(QStringLiteral("Send a report")), this));

    auto* explanation = new QLabel(
        QStringLiteral("This is everything that would be sent. Nothing is sent until you press Send. The names of your "
                       "files are hidden, and so is the name of your Windows user. The report goes to %1 and is used "
                       "only to find and fix the problem.")
            .arg(QString::fromLatin1(makerHost)),
        this);
    explanation->setWordWrap(true);
    explanation->setObjectName(QStringLiteral("hint"));
    explanation->setStyleSheet(QStringLiteral("font-size:10pt;"));
    layout->addWidget(explanation);

    reportView = new QPlainTextEdit(this);
    reportView->setObjectName(QStringLiteral("analysisText"));
    reportView->setReadOnly(true);
    reportView->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(reportView, 1);

    descriptionEdit = new QPlainTextEdit(this);
    descriptionEdit->setPlaceholderText(translateUi(QStringLiteral("What happened? (optional)")));
    descriptionEdit->setFixedHeight(76);
    layout->addWidget(descriptionEdit);

    includeFileNamesBox =
        new QCheckBox(translateUi(QStringLiteral("Include the names of the files (helps to find the film that causes it)")), this);
    layout->addWidget(includeFileNamesBox);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("hint"));
    // The sentences are longer than the dialog is wide in several languages (the save message
    // ends with the address the user needs): they wrap instead of losing their end.
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);

    auto* row = new QHBoxLayout;
    saveButton = reportButton(translateUi(QStringLiteral("Save to a file…")), "ghost", this);
    closeButton = reportButton(translateUi(QStringLiteral("Close")), "ghost", this);
    sendButton = reportButton(translateUi(QStringLiteral("Send")), "primary", this);
    row->addWidget(saveButton);
    row->addStretch(1);
    row->addWidget(closeButton);
    row->addWidget(sendButton);
    layout->addLayout(row);

    rebuildTimer = new QTimer(this);
    rebuildTimer->setSingleShot(true);
    rebuildTimer->setInterval(rebuildPauseMs);
    connect(rebuildTimer, &QTimer::timeout, this, &ReportDialog::rebuildText);
    // Each change starts the 300 ms again: letters typed at 0 and 200 ms give one rebuild at 500
    // ms. The empty qOverload picks the start without an argument, which uses the interval set
    // above.
    connect(descriptionEdit, &QPlainTextEdit::textChanged, rebuildTimer, qOverload<>(&QTimer::start));
    connect(includeFileNamesBox, &QCheckBox::toggled, this, &ReportDialog::rebuildText);
    connect(saveButton, &QPushButton::clicked, this, &ReportDialog::saveToFile);
    connect(sendButton, &QPushButton::clicked, this, &ReportDialog::send);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Comes last because it reads the description and the check box and fills the view, so these
    // must exist.
    rebuildText();
}

void ReportDialog::rebuildText()
{
    rebuildTimer->stop();
    // Works on a copy, so the stored record keeps its own comment and file-name setting and each
    // rebuild starts from the same state.
    ProblemReport shown = report;
    shown.comment = descriptionEdit->toPlainText().toStdString();
    shown.includeFileNames = includeFileNamesBox->isChecked();
    reportView->setPlainText(QString::fromStdString(buildReport(shown)));
}

void ReportDialog::saveToFile()
{
    const QString path = QFileDialog::getSaveFileName(this, translateUi(QStringLiteral("Save the report")),
                                                      translateUi(QStringLiteral("corvelane-video-report.txt")),
                                                      translateUi(QStringLiteral("Text (*.txt)")));
    if (path.isEmpty())
        return;
    // Checked after the file dialog has closed, since the timer may have run out while it was
    // open. If it still runs, the view lacks the last typing.
    if (rebuildTimer->isActive())
        rebuildText();
    if (writeReportFile(path, reportView->toPlainText().toStdString()))
        statusLabel->setText(translateUi(QStringLiteral("Saved. You can send the file to the address on %1.").arg(QString::fromLatin1(makerHost))));
    else
        statusLabel->setText(translateUi(QStringLiteral("The file could not be written.")));
}

void ReportDialog::send()
{
    if (sending)
        return;
    // Only finishSend clears this, so every way on from here has to end there; a second call in
    // the meantime returns at once.
    sending = true;
    sendButton->setEnabled(false);
    statusLabel->setText(translateUi(QStringLiteral("Sending…")));
    if (rebuildTimer->isActive())
        rebuildText();
    // The text, address and version are taken here on the GUI thread and moved into the job, so
    // the worker reads no widget and no member of the dialog.
    std::string text = reportView->toPlainText().toStdString();
    std::string address = reportServerUrl();
    std::string version = report.version;
    // Becomes null when the dialog is destroyed, which may happen while the upload still runs.
    QPointer<ReportDialog> guard(this);
    const bool started = startDetachedJob([guard, text = std::move(text), address = std::move(address),
                                           version = std::move(version)]() mutable {
        sendWorker(std::move(guard), std::move(text), std::move(address), std::move(version));
    });
    // Without a job no result would ever come back: sending would stay true and the button
    // disabled. The failure therefore goes straight to finishSend.
    if (!started) {
        SendResult failed;
        failed.message = "The report could not be sent (no worker thread could be started).";
        finishSend(failed);
    }
}

// Static because it runs on the worker thread, where the dialog may already be gone. The result
// travels by value inside the posted function, and finishSend changes widgets, so it must run on
// the GUI thread.
void ReportDialog::sendWorker(QPointer<ReportDialog> guard, std::string text, std::string address, std::string version)
{
    SendResult result = sendReport(address, text, version, 15000);
    postToGuiFor(std::move(guard), [result = std::move(result)](ReportDialog* dialog) { dialog->finishSend(result); });
}

void ReportDialog::finishSend(const SendResult& result)
{
    sending = false;
    statusLabel->setText(QString::fromStdString(result.message));
    // After a success the button stays disabled, so the same dialog does not offer to send again;
    // after a failure it is enabled for another try. The signal comes last, when the label and
    // button already show the outcome.
    if (result.ok) {
        sendButton->setText(translateUi(QStringLiteral("Sent")));
        sendButton->setEnabled(false);
        emit reportSent();
    } else {
        sendButton->setEnabled(true);
    }
}

}  // namespace CorvelaneVideo
