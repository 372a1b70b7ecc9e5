// Small pictures of the open file along its timeline, for the seek bar's hover: one worker
// thread of its own decodes one picture per request (software only) into a cache. Every call
// is made on the GUI thread; ready is emitted there. One mutex guards all shared members; the
// worker alone owns its decoder and never holds the mutex while opening, seeking or decoding.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace CorvelaneVideo {

class VideoDecoder;

class TimelinePreviews : public QObject {
    Q_OBJECT

public:
    static constexpr int pictureWidth = 240;
    static constexpr int pictureHeight = 135;

    explicit TimelinePreviews(QObject* parent = nullptr);
    ~TimelinePreviews() override;

    // A new file; an empty path forgets the source and waits (at most 4 s) until the worker has
    // closed the old file.
    void setSource(const QString& path, double duration);
    // Asks for the picture at SECONDS; only the newest request is served.
    void setHint(double seconds);
    // The cached picture for SECONDS, or a null image.
    QImage image(double seconds);
    QImage previewAt(double seconds) { return image(seconds); }

    // The length of one time bucket for a file of DURATION seconds.
    static double stepFor(double duration);

signals:
    // A picture entered the cache, or a request found its picture already there.
    void ready();

private:
    // Worker side; GUARD was made on the GUI thread before the worker started.
    void run(const QPointer<TimelinePreviews>& guard);
    static void postReady(const QPointer<TimelinePreviews>& guard);
    // Worker side, without the mutex: the decoder for PATH, null when it cannot be opened.
    static std::unique_ptr<VideoDecoder> openDecoder(const std::u16string& path);
    // Worker side: the first picture after the key-frame seek for KEY, or a null image.
    QImage decodePicture(VideoDecoder& decoder, int key, double step, int generation);
    bool abandoned(int generation);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable acknowledged_;
    std::thread worker_;
    bool stop_ = false;
    std::u16string path_;
    int generation_ = 0;
    int acknowledgedGeneration_ = 0;
    double duration_ = 0.0;
    double step_ = 10.0;
    double hint_ = -1.0;
    QCache<int, QImage> cache_;
};

}  // namespace CorvelaneVideo
