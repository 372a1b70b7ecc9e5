// The picture settings page of the inspector: edits a ImageSettings record and reports each change.
// GUI thread; the window applies and stores what it reports.
#pragma once

#include "render/settings/ImageSettings.h"

#include <QDialog>

namespace CorvelaneVideo {

class ImagePanel : public QDialog {
    Q_OBJECT

public:
    explicit ImagePanel(QWidget* parent = nullptr);

    void setSettings(const ImageSettings& value);
    const ImageSettings& current() const { return value_; }

signals:
    void settingsChanged(const CorvelaneVideo::ImageSettings& value);

private:
    ImageSettings value_;
};

}  // namespace CorvelaneVideo
