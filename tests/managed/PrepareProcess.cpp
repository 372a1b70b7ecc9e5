// Runs before main makes the application object: the kit's folders and screen.
#include "tests/support/WindowTestKit.h"

namespace {
const bool prepared = (CorvelaneTest::prepareWindowTestProcess(), true);
}
