// The tool window for the batch conversion of media files. GUI thread; its job runs on a detached
// thread and shares only a stop flag with the dialog, which raises it when the dialog goes.
#pragma once

#include <QDialog>

namespace CorvelaneVideo {

class ConvertDialog : public QDialog {
    Q_OBJECT

public:
    explicit ConvertDialog(QWidget* parent = nullptr);
};

}  // namespace CorvelaneVideo
