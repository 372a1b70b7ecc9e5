/*
 * Reads an audio endpoint's texts through COM and converts them to UTF-8 strings, turning a failed
 * read into an empty result.
 */
#include "sound/output/detail/EndpointText.h"

#include "platform/text/Unicode.h"
#include "sound/output/detail/ComPtr.h"

namespace Corvelane::detail {

using namespace win;

std::string endpointId(IMMDevice* device)
{
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id)) || !id)
        return {};
    std::string text = platform::utf16ToUtf8(id);
    // GetId allocates the string for its caller, so it is freed here once converted.
    CoTaskMemFree(id);
    return text;
}

std::optional<std::string> endpointFriendlyName(IMMDevice* device)
{
    ComPtr<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.put())) || !store)
        return std::nullopt;
    PROPVARIANT value;
    PropVariantInit(&value);
    std::optional<std::string> name;
    if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
        name = platform::utf16ToUtf8(value.pwszVal);
    // Also frees a value whose type the check above turned down; name holds its own converted
    // text.
    PropVariantClear(&value);
    return name;
}

}  // namespace Corvelane::detail
