// The messages of the layers below the window in the interface language. A pure function; it
// translates, so it runs where translateUi may.
#pragma once

#include <QString>

namespace CorvelaneVideo {

// Texts from the playback layer in the interface language: known prefixes translated, the rest
// of the text as it came.
QString translateError(const QString& message);

}  // namespace CorvelaneVideo
