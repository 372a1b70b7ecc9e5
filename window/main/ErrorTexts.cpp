/*
 * Translates an error text in three tries: a device-in-use phrase anywhere replaces the whole
 * message with advice, a known prefix is translated with its remainder kept, and anything else is
 * looked up whole.
 */
#include "window/main/ErrorTexts.h"

#include "i18n/Translate.h"
#include "sound/records/DeviceInUse.h"

namespace CorvelaneVideo {

namespace {

// Prefixes that the playback layer and openFile put before a lower layer's text.
const char* const kErrorPrefixes[] = {
    "The device did not accept the settings: ",
    "The subtitles could not be read: ",
    "The file could not be opened: ",
    "The file could not be read: ",
    "This video format is not supported: ",
};

}  // namespace

QString translateError(const QString& message)
{
    // Tested before the prefixes, since the phrase may follow one of them.
    constexpr std::string_view phrase = Corvelane::deviceInUsePhrase;
    if (message.contains(QLatin1StringView(phrase.data(), static_cast<qsizetype>(phrase.size()))))
        return translateUi(QStringLiteral("The audio device is in use by another program (exclusive mode). The video "
                                          "plays without sound. Close that program or choose another device in the "
                                          "Sound panel (E)."));
    for (const char* prefix : kErrorPrefixes) {
        const QString text = QString::fromLatin1(prefix);
        // For "The file could not be read: a.mkv", "a.mkv" is appended untranslated.
        if (message.startsWith(text))
            return translateUi(text) + message.mid(text.size());
    }
    return translateUi(message);
}

}  // namespace CorvelaneVideo
