/*
 * Shows video frames, subtitles and overlays by passing them to a Direct3D presenter whose device
 * is made on demand once the widget is visible. Frame geometry, image settings and the subtitle
 * state are stored here whether or not a device exists, so they can be used once there is one.
 * Changes to the track, look, geometry, settings, clearance or size force the subtitles to be
 * painted anew, while the clock's ticks repaint only when the active cues or the output size
 * differ from the last painting.
 */
#include "render/widget/VideoRenderer.h"

#include "media/picture/VideoFrame.h"
#include "media/subtitles/SubtitleTrack.h"
#include "render/overlay/ActiveEvents.h"
#include "render/overlay/SubtitleOverlay.h"
#include "render/settings/PictureLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace CorvelaneVideo {

namespace {

// The clamp keeps huge values within int, where the cast would otherwise be undefined.
int roundedPixel(double value)
{
    return static_cast<int>(std::clamp(std::round(value), -1e9, 1e9));
}

// The picture's rectangle on an output of SIZE in whole pixels, cut to the output; none when no
// picture has been shown or nothing of it is on the output.
std::optional<PixelRect> pictureRectangle(const PictureLayout& layout, QSize size)
{
    const int x0 = std::max(roundedPixel(layout.x), 0);
    const int y0 = std::max(roundedPixel(layout.y), 0);
    // The edges are rounded, not the width: x 10.4 with width 100.4 runs from 10 to 111, so 101
    // pixels.
    const int x1 = std::min(roundedPixel(layout.x + layout.width), size.width());
    const int y1 = std::min(roundedPixel(layout.y + layout.height), size.height());
    if (x0 >= x1 || y0 >= y1)
        return std::nullopt;
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

QSize rendererOutputSize(int width, int height, double devicePixelRatio)
{
    return {std::max(1, static_cast<int>(width * devicePixelRatio)),
            std::max(1, static_cast<int>(height * devicePixelRatio))};
}

VideoRenderer::VideoRenderer(QWidget* parent) : QWidget(parent)
{
    // The widget needs its own window handle for the device, and Qt must neither buffer nor fill
    // the pixels the presenter draws.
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
    // Being hidden is not recorded as a failure, so a later call can still create the device.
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
    // The picture's rectangle may have moved, and the subtitles are laid out by it.
    if (geometryChanged && subtitleTrack_)
        updateSubtitleOverlay(true);
}

void VideoRenderer::clearPicture()
{
    // The stored frame geometry stays, so subtitles are still placed by the last picture's
    // rectangle.
    if (ensurePresenter())
        presenter_.clear();
}

void VideoRenderer::setSubtitleTrack(std::shared_ptr<SubtitleTrackData> track)
{
    subtitleTrack_ = std::move(track);
    // Forced, because a new track may have the same active cue numbers as the old one but
    // different text.
    updateSubtitleOverlay(true);
}

void VideoRenderer::setSubtitleTime(double seconds)
{
    subtitleTime_ = seconds;
    updateSubtitleOverlay(false);
}

void VideoRenderer::setSubtitleAppearance(const SubtitleAppearance& appearance)
{
    subtitleAppearance_ = appearance;
    if (subtitleTrack_)
        updateSubtitleOverlay(true);
}

void VideoRenderer::updateSubtitleOverlay(bool force)
{
    // Nothing is recorded as painted here. As paintedSize_ starts out invalid, the first tick with
    // a device and a track sees a different size and paints.
    if (!presenter_.isReady())
        return;
    if (!subtitleTrack_) {
        if (subtitleImageShown_) {
            presenter_.setSubtitleImage(nullptr);
            subtitleImageShown_ = false;
        }
        paintedCues_.clear();
        return;
    }
    const QSize size = outputSize();
    std::vector<std::int32_t> active = activeEventsAt(*subtitleTrack_, subtitleTime_);
    // Called on every tick: the usual outcome is this comparison and nothing else.
    if (!force && active == paintedCues_ && size == paintedSize_)
        return;
    paintedCues_ = std::move(active);
    paintedSize_ = size;

    std::optional<PixelRect> picture;
    // The width is 0 until the first frame arrives, which leaves the picture rectangle empty.
    if (videoWidth_ >= 1) {
        const PictureLayout layout = computePictureLayout(videoWidth_, videoHeight_, videoSampleAspect_, videoRotation_,
                                                          imageSettings_, size.width(), size.height());
        picture = pictureRectangle(layout, size);
    }
    const PixelRect* pictureRect = picture ? &*picture : nullptr;
    // With inside off, the text area is null although the picture rectangle is still passed. Both
    // are null while no picture is on the output.
    const PixelRect* textArea = subtitleAppearance_.inside ? pictureRect : nullptr;
    if (!paintedCues_.empty()
        && renderSubtitleOverlay(*subtitleTrack_, subtitleTime_, size.width(), size.height(), subtitleImage_,
                                 subtitleAppearance_, textArea, pictureRect, subtitleClearance_)) {
        presenter_.setSubtitleImage(&subtitleImage_);
        subtitleImageShown_ = true;
    } else if (subtitleImageShown_) {
        // Reached when no cue is active or the painting returned false. The flag spares the
        // presenter repeated removals.
        presenter_.setSubtitleImage(nullptr);
        subtitleImageShown_ = false;
    }
}

void VideoRenderer::setImageSettings(const ImageSettings& settings)
{
    imageSettings_ = settings;
    // The settings are stored first, so showEvent can hand them over if there is no device yet.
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

void VideoRenderer::setMessageOverlay(const OverlayImage* image, int x, int y)
{
    if (ensurePresenter())
        presenter_.setMessageOverlay(image, x, y);
}

void VideoRenderer::setSubtitleClearance(int rows)
{
    // Clamped before the comparison, so -5 after 0 counts as no change.
    rows = std::max(rows, 0);
    if (rows == subtitleClearance_)
        return;
    subtitleClearance_ = rows;
    if (subtitleTrack_)
        updateSubtitleOverlay(true);
}

void VideoRenderer::paintEvent(QPaintEvent*)
{
    if (presenter_.isReady())
        presenter_.redraw();
}

void VideoRenderer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without a device there is nothing to resize; ensurePresenter uses the size current at
    // creation.
    if (!presenter_.isReady())
        return;
    const QSize size = outputSize();
    presenter_.resize(size.width(), size.height());
    // After the presenter's resize and before the redraw, so that the redraw shows subtitles
    // painted for the new size.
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
    // A device made just now has had no frame uploaded, so it is cleared instead of redrawn.
    if (wasReady)
        presenter_.redraw();
    else
        presenter_.clear();
}

}  // namespace CorvelaneVideo
