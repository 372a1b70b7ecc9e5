// The tool window for the media analysis report of one file. GUI thread; its job runs on a detached
// thread and shares only a stop flag with the dialog, which raises it when the dialog goes.
#pragma once

#include <QDialog>

namespace CorvelaneVideo {

class AnalyzerDialog : public QDialog {
    Q_OBJECT

public:
    explicit AnalyzerDialog(QWidget* parent = nullptr);
};

}  // namespace CorvelaneVideo
