#pragma once
// How often each language's table has been built in this process (0 or 1), for tests that
// prove a table is built once even when several threads first need it at the same moment.
#include <QString>

namespace CorvelaneVideo::detail {

int translationTableBuilds(const QString& code);

} // namespace CorvelaneVideo::detail
