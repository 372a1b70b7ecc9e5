/*
 * Opens a media file for demuxing by one of two routes, and closes it again. A network path first
 * goes through a prefetcher, which FFmpeg reads by way of the two AVIO callbacks here. If the file
 * cannot be opened with a positive size, or the prefetcher's thread cannot start, FFmpeg's file
 * protocol opens the path instead. Other failures of the first route, such as lack of memory or
 * contents FFmpeg rejects, are returned without a second try. The callbacks hold a bare pointer to
 * the PrefetchedInput, so it must outlive the format context.
 */
#include "media/input/Input.h"

#include "media/input/detail/ReadAt.h"
#include "platform/files/WinFiles.h"
#include "platform/text/Paths.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace CorvelaneVideo {

namespace {

constexpr BlockPrefetcher::Config readAheadConfig{1048576, 33554432, 8388608};
constexpr int avioBufferSize = 262144;

bool readAheadSwitchedOff()
{
    const char* value = std::getenv("CORVELANE_NO_PREFETCH");
    // Looks at the first character alone, so "1" and "10" both switch the read-ahead off, while
    // "0" and "true" leave it on.
    return value && value[0] == '1';
}

int avioRead(void* opaque, std::uint8_t* buffer, int size)
{
    auto* input = static_cast<PrefetchedInput*>(opaque);
    // A negative size becomes 0 here; cast directly, it would turn into a huge unsigned length.
    const std::int64_t got = input->prefetcher->read(buffer, size > 0 ? static_cast<std::uint64_t>(size) : 0);
    // FFmpeg wants the end of the data reported as AVERROR_EOF, not as a count of 0.
    if (got == 0)
        return AVERROR_EOF;
    if (got < 0)
        return AVERROR(EIO);
    return static_cast<int>(got);
}

std::int64_t avioSeek(void* opaque, std::int64_t offset, int whence)
{
    auto* input = static_cast<PrefetchedInput*>(opaque);
    // AVSEEK_SIZE asks for the total size and moves nothing, so it must be answered before the
    // seek. AVSEEK_FORCE is only a hint and is masked off, leaving the plain origin.
    if (whence & AVSEEK_SIZE)
        return static_cast<std::int64_t>(input->prefetcher->size());
    const std::int64_t position = input->prefetcher->seek(offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(EINVAL) : position;
}

// The file opened for the read-ahead with its size, or nothing when it cannot be (then FFmpeg's
// file protocol gets its turn).
std::optional<std::pair<win::HANDLE, std::uint64_t>> openForReadAhead(const std::filesystem::path& path)
{
    const std::u16string name = platform::pathToUtf16(path);
    // The share flags let other programs write, rename or delete the file while it is open here.
    win::HANDLE file = win::CreateFileW(name.c_str(), win::GENERIC_READ,
                                        win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                        nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == win::INVALID_HANDLE_VALUE)
        return std::nullopt;
    win::LARGE_INTEGER size;
    // An empty file is turned away too. Nothing owns the handle yet, so it is closed by hand.
    if (!win::GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
        win::CloseHandle(file);
        return std::nullopt;
    }
    return std::pair{file, static_cast<std::uint64_t>(size.QuadPart)};
}

// The result of opening through the read-ahead, or nothing when its thread could not start.
std::optional<int> openWithReadAhead(AVFormatContext** context, win::HANDLE file, std::uint64_t size,
                                     const std::string& url, AVDictionary** options,
                                     PrefetchedInputHolder& holder)
{
    // From here each early return destroys the input through its deleter. The handle is not in it
    // until the assignment below, so a failed allocation has to close the handle itself.
    PrefetchedInputHolder input(new (std::nothrow) PrefetchedInput, destroyPrefetchedInput);
    if (!input) {
        win::CloseHandle(file);
        return AVERROR(ENOMEM);
    }
    input->file = file;
    try {
        input->prefetcher = std::make_unique<BlockPrefetcher>(
            [file](std::uint64_t offset, std::uint8_t* buffer, std::uint64_t length) {
                return detail::readAt(file, offset, buffer, length);
            },
            size, readAheadConfig);
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread to spare: FFmpeg reads the file itself
    } catch (const std::bad_alloc&) {
        return AVERROR(ENOMEM);
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(avioBufferSize));
    if (!buffer)
        return AVERROR(ENOMEM);
    input->io = avio_alloc_context(buffer, avioBufferSize, 0, input.get(), avioRead, nullptr, avioSeek);
    if (!input->io) {
        // Without an AVIO context the input does not know of this buffer, and its deleter would
        // not free it.
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return AVERROR(ENOMEM);
    format->pb = input->io;
    // Makes FFmpeg leave pb alone when it closes the format context; the AVIO context belongs to
    // the input.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int result = avformat_open_input(&format, url.c_str(), nullptr, options);
    if (result < 0)
        return result;  // FFmpeg freed the format context; the input goes with its holder here
    *context = format;
    holder.reset();
    holder = std::move(input);
    return 0;
}

int openWithFileProtocol(AVFormatContext** context, const std::string& url, AVDictionary** options,
                         bool network)
{
    AVDictionary* ownOptions = nullptr;
    // When the caller passes no options, a local dictionary carries "blocksize" and is freed
    // below. Otherwise it stays null, and freeing it does nothing.
    AVDictionary** used = options ? options : &ownOptions;
    if (network)
        av_dict_set(used, "blocksize", networkBlockSize(), 0);
    const int result = avformat_open_input(context, url.c_str(), nullptr, used);
    av_dict_free(&ownOptions);
    return result;
}

}  // namespace

int openInput(AVFormatContext** context, const std::filesystem::path& path, AVDictionary** options,
              PrefetchedInputHolder& holder)
{
    const std::string url = platform::pathToUtf8(path);
    const bool network = isNetworkPath(path);
    if (network && !readAheadSwitchedOff()) {
        if (auto file = openForReadAhead(path)) {
            // An empty result comes back before avformat_open_input has run, so CONTEXT and
            // OPTIONS are still untouched for the file protocol. The handle has been closed by
            // then.
            if (auto result = openWithReadAhead(context, file->first, file->second, url, options, holder))
                return *result;
        }
    }
    return openWithFileProtocol(context, url, options, network);
}

void closeInput(AVFormatContext** context, PrefetchedInputHolder& holder)
{
    // The format context goes first because it reads through the AVIO context that the holder's
    // input owns.
    if (context && *context)
        avformat_close_input(context);
    holder.reset();
}

}  // namespace CorvelaneVideo
