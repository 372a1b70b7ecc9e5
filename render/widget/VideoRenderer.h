// The widget a video is shown in: a native child window whose pixels belong to the Direct3D 11
// presenter, and the picture sink the playback controller drives. GUI thread only. The presenter
// lives with the widget; its device is made at the first show and never again after a failure.
#pragma once

#include "render/overlay/OverlayImage.h"
#include "render/presenter/D3D11Presenter.h"
#include "render/settings/ImageSettings.h"
#include "render/settings/SubtitleAppearance.h"
#include "render/widget/IVideoSink.h"

#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace CorvelaneVideo {

// The size in device pixels of a widget of WIDTH x HEIGHT logical pixels: each product truncated
// toward zero, at least 1.
QSize rendererOutputSize(int width, int height, double devicePixelRatio);

class VideoRenderer : public QWidget, public IVideoSink {
    Q_OBJECT

public:
    explicit VideoRenderer(QWidget* parent = nullptr);
    ~VideoRenderer() override;

    void presentFrame(const VideoFrame& frame) override;
    void clearPicture() override;
    void setSubtitleTrack(std::shared_ptr<SubtitleTrackData> track) override;
    void setSubtitleTime(double seconds) override;

    void setImageSettings(const ImageSettings& settings);
    // The user's subtitle look; repaints the subtitles when a track is set.
    void setSubtitleAppearance(const SubtitleAppearance& appearance);
    // Top-left corner in output pixels; null removes the overlay. Lost while no presenter exists.
    void setOverlay(const OverlayImage* image, int x, int y);
    // A second overlay, drawn over the first, as setOverlay: the window's messages in full screen.
    void setMessageOverlay(const OverlayImage* image, int x, int y);
    // Output rows at the bottom that the owner covers (its full-screen controls): subtitles at the
    // bottom stand above them while they are more than 0.
    void setSubtitleClearance(int rows);
    int subtitleClearance() const { return subtitleClearance_; }
    QSize outputSize() const;

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool ensurePresenter();
    // Paints the active cues anew and hands the image to the presenter; without FORCE only when
    // the set of active cues or the output size changed since the last painting.
    void updateSubtitleOverlay(bool force);

    D3D11Presenter presenter_;
    ImageSettings imageSettings_;
    SubtitleAppearance subtitleAppearance_;
    std::int32_t videoWidth_ = 0;
    std::int32_t videoHeight_ = 0;
    std::int32_t videoRotation_ = 0;
    double videoSampleAspect_ = 1.0;
    std::shared_ptr<SubtitleTrackData> subtitleTrack_;
    double subtitleTime_ = 0.0;
    std::int32_t subtitleClearance_ = 0;
    std::vector<std::int32_t> paintedCues_;
    QSize paintedSize_;
    bool subtitleImageShown_ = false;
    OverlayImage subtitleImage_;  // kept between paintings so its buffer is reused
    bool presenterFailed_ = false;
};

}  // namespace CorvelaneVideo
