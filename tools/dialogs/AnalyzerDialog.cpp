/*
 * Lays out the analysis window and fills its text box with a report built away from the GUI
 * thread. A request first shows the waiting text and takes a new serial, then probes the file in a
 * detached job and posts the finished text back to the dialog. The text appears only if no newer
 * request has begun by then.
 */
#include "tools/dialogs/AnalyzerDialog.h"

#include "i18n/Translate.h"
#include "media/probe/Probe.h"
#include "platform/text/Paths.h"
#include "tools/dialogs/detail/DialogParts.h"
#include "ui/jobs/DetachedJob.h"
#include "ui/theme/ThemedDialogs.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace CorvelaneVideo {

AnalyzerDialog::AnalyzerDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(translateUi(QStringLiteral("Video analyzer")));
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(dialogHeader(translateUi(QStringLiteral("SOURCE FILE")),
                                   translateUi(QStringLiteral("Video analyzer")), this));

    textBox = new QPlainTextEdit(this);
    textBox->setObjectName(QStringLiteral("analysisText"));
    textBox->setReadOnly(true);
    // Long lines scroll sideways, so columns aligned in the fixed-width font stay aligned.
    textBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    textBox->setFont(font);
    layout->addWidget(textBox, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* copy = toolButton(translateUi(QStringLiteral("Copy")), "ghost", this);
    QPushButton* close = toolButton(translateUi(QStringLiteral("Close")), "primary", this);
    for (QPushButton* button : {copy, close}) {
        button->setMinimumWidth(92);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &AnalyzerDialog::copyToClipboard);
    // Close only hides the window: its text stays, and a report still on its way can arrive.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

int AnalyzerDialog::showReading()
{
    setText(translateUi(QStringLiteral("Reading the file…")));
    // Raised before it is returned, so the first request is number 1 and the initial 0 matches
    // none.
    return ++latestSerial;
}

void AnalyzerDialog::setText(const QString& text) { textBox->setPlainText(text); }

void AnalyzerDialog::setReport(int serial, const QString& text)
{
    if (serial == latestSerial)
        setText(text);
}

void AnalyzerDialog::analyze(const std::wstring& path, const PlaybackStats& stats)
{
    const int serial = showReading();
    const QString fileName = QFileInfo(QString::fromStdWString(path)).fileName();
    QPointer<AnalyzerDialog> guard(this);
    // Everything is captured by value, because the job can outlive this call and its arguments.
    startDetachedJob([guard, serial, path, fileName, stats] {
        const MediaInfo info = probeMedia(platform::pathFromWide(path), true);
        QString report = buildAnalysisText(info, fileName, stats);
        // Widgets may be touched only on the GUI thread, so the job hands over the text and never
        // uses the dialog itself.
        postToGuiFor(guard, [serial, report = std::move(report)](AnalyzerDialog* dialog) {
            dialog->setReport(serial, report);
        });
    });
}

void AnalyzerDialog::copyToClipboard() { QGuiApplication::clipboard()->setText(textBox->toPlainText()); }

QString AnalyzerDialog::text() const { return textBox->toPlainText(); }

}  // namespace CorvelaneVideo
