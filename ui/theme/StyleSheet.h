// The one application style sheet: every widget's look comes from object names and dynamic
// properties it styles. Set once on the application at start-up; GUI thread.
#pragma once

#include <QString>

namespace CorvelaneVideo {

QString applicationStyleSheet();

}  // namespace CorvelaneVideo
