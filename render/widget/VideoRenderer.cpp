#include "render/widget/VideoRenderer.h"

#include "media/picture/VideoFrame.h"
#include "render/overlay/OverlayImage.h"

#include <algorithm>
#include <string>

namespace CorvelaneVideo {

QSize rendererOutputSize(int width, int height, double devicePixelRatio)
{
    return {std::max(1, static_cast<int>(width * devicePixelRatio)),
            std::max(1, static_cast<int>(height * devicePixelRatio))};
}

VideoRenderer::VideoRenderer(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setMinimumSize(160, 90);
}

VideoRenderer::~VideoRenderer() = default;

QSize VideoRenderer::outputSize() const
{
    return rendererOutputSize(width(), height(), devicePixelRatioF());
}

bool VideoRenderer::ensurePresenter()
{
    if (presenter_.isReady())
        return true;
    if (presenterFailed_ || !isVisible())
        return false;
    const QSize size = outputSize();
    std::string error;
    // The text is not shown: a window without pictures is all the user sees of it.
    if (!presenter_.createDevice(reinterpret_cast<win::HWND>(winId()), size.width(), size.height(), false, error)) {
        presenterFailed_ = true;
        return false;
    }
    return true;
}

void VideoRenderer::presentFrame(const VideoFrame& frame)
{
    // A NaN sample aspect never equals itself, so it counts as a change.
    const bool geometryChanged = frame.width != videoWidth_ || frame.height != videoHeight_ ||
                                 frame.rotation != videoRotation_ || !(frame.sampleAspect == videoSampleAspect_);
    videoWidth_ = frame.width;
    videoHeight_ = frame.height;
    videoRotation_ = frame.rotation;
    videoSampleAspect_ = frame.sampleAspect;
    if (ensurePresenter())
        presenter_.uploadFrame(frame);
    if (geometryChanged && subtitleTrack_)
        updateSubtitleOverlay(true);
}

void VideoRenderer::clearPicture()
{
    if (ensurePresenter())
        presenter_.clear();
}

void VideoRenderer::setSubtitleTrack(std::shared_ptr<SubtitleTrackData> track)
{
    subtitleTrack_ = std::move(track);
    updateSubtitleOverlay(true);
}

void VideoRenderer::setSubtitleTime(double seconds)
{
    subtitleTime_ = seconds;
    updateSubtitleOverlay(false);
}

void VideoRenderer::updateSubtitleOverlay(bool)
{
    // Nothing is painted until the subtitle overlay painter takes this side over.
}

void VideoRenderer::setImageSettings(const ImageSettings& settings)
{
    imageSettings_ = settings;
    if (ensurePresenter())
        presenter_.setImageSettings(settings);
    if (subtitleTrack_)
        updateSubtitleOverlay(true);
}

void VideoRenderer::setOverlay(const OverlayImage* image, int x, int y)
{
    if (ensurePresenter())
        presenter_.setOverlay(image, x, y);
}

void VideoRenderer::paintEvent(QPaintEvent*)
{
    if (presenter_.isReady())
        presenter_.redraw();
}

void VideoRenderer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!presenter_.isReady())
        return;
    const QSize size = outputSize();
    presenter_.resize(size.width(), size.height());
    updateSubtitleOverlay(true);
    presenter_.redraw();
}

void VideoRenderer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const bool wasReady = presenter_.isReady();
    if (!ensurePresenter())
        return;
    presenter_.setImageSettings(imageSettings_);
    if (wasReady)
        presenter_.redraw();
    else
        presenter_.clear();
}

}  // namespace CorvelaneVideo
