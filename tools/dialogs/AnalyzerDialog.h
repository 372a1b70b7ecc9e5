// The tool window for the media analysis report of one file. GUI thread; the probe and the
// report run on a detached thread whose text comes back queued and guarded by a QPointer. Each
// request carries a serial, so a slower, older probe that finishes last is dropped.
#pragma once

#include "tools/analysis/AnalysisReport.h"

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace CorvelaneVideo {

class AnalyzerDialog : public QDialog {
    Q_OBJECT

public:
    explicit AnalyzerDialog(QWidget* parent = nullptr);

    // Shows "Reading the file…" and opens a new request; returns its serial.
    int showReading();
    // Shows TEXT as plain text.
    void setText(const QString& text);
    // Shows TEXT when SERIAL is the newest request; an older one is dropped.
    void setReport(int serial, const QString& text);
    // showReading, then probes PATH and builds the report on a detached thread.
    void analyze(const std::wstring& path, const PlaybackStats& stats);
    void copyToClipboard();

    QString text() const;

private:
    QPlainTextEdit* textBox = nullptr;
    int latestSerial = 0;
};

}  // namespace CorvelaneVideo
