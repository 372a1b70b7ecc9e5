#include "platform/audio/detail/Backing.h"

namespace win::detail {

std::shared_ptr<Backing> makeAlsaBacking()
{
    return nullptr;
}

}  // namespace win::detail
