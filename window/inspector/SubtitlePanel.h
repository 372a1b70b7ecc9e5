// The subtitle settings page of the inspector: edits a SubtitleAppearance record and reports each change.
// GUI thread; the window applies and stores what it reports.
#pragma once

#include "render/settings/SubtitleAppearance.h"

#include <QDialog>

namespace CorvelaneVideo {

class SubtitlePanel : public QDialog {
    Q_OBJECT

public:
    explicit SubtitlePanel(QWidget* parent = nullptr);

    void setAppearance(const SubtitleAppearance& value);
    const SubtitleAppearance& current() const { return value_; }

signals:
    void appearanceChanged(const CorvelaneVideo::SubtitleAppearance& value);

private:
    SubtitleAppearance value_;
};

}  // namespace CorvelaneVideo
