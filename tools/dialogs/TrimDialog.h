// The tool window that cuts a clip or extracts the sound by stream copy. GUI thread; its job
// runs on a detached thread and shares only a stop flag with the dialog.
#pragma once

#include <QDialog>

namespace CorvelaneVideo {

class TrimDialog : public QDialog {
    Q_OBJECT

public:
    explicit TrimDialog(QWidget* parent = nullptr);

    // 0 trims a clip, 1 extracts the sound.
    void setMode(int mode);

private:
    int mode_ = 0;
};

}  // namespace CorvelaneVideo
