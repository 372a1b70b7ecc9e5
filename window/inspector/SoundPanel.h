// The sound settings page of the inspector: edits a SoundSettings record and reports each change.
// GUI thread; the window applies and stores what it reports.
#pragma once

#include "playback/settings/SoundSettings.h"

#include <QDialog>

namespace CorvelaneVideo {

class SoundPanel : public QDialog {
    Q_OBJECT

public:
    explicit SoundPanel(QWidget* parent = nullptr);

    void setSettings(const SoundSettings& value);
    const SoundSettings& current() const { return value_; }

signals:
    void settingsChanged(const CorvelaneVideo::SoundSettings& value);

private:
    SoundSettings value_;
};

}  // namespace CorvelaneVideo
