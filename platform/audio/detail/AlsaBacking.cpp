/*
 * Finds the playback outputs ALSA offers and presents them as endpoints, each paired by index with
 * the PCM names that a client opens later. The cards are searched first; only when they yield
 * nothing is the default PCM tried, and if that does not open either there is no backing at all. A
 * configuration tree, when given, is shared between the backing and its clients, so it lives as
 * long as the last of them. The functions at the end install such a backing from a test's own
 * device or configuration text.
 */
#include "platform/audio/detail/AlsaBacking.h"

#include "platform/audio/AlsaTestDevice.h"

#include <cerrno>
#include <cstdlib>

namespace win::detail {

namespace {

// ALSA reports to standard error by default; its errors reach the program as return codes.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA's error handler is one setting for the whole process, so this runs before the first ALSA
// call that could print.
void silenceAlsaOnce()
{
    // The initialiser of a local static runs once even when several threads arrive together, so
    // later calls cost nothing.
    static const bool silenced = [] {
        snd_lib_error_set_handler(&quietAlsa);
        return true;
    }();
    (void)silenced;
}

// The getter is passed in so that the id and the name share one null check; a null text becomes an
// empty string.
std::string cardText(snd_ctl_card_info_t* info, const char* (*get)(const snd_ctl_card_info_t*))
{
    const char* text = get(info);
    return text ? text : "";
}

// Every playback PCM device of every card, the system's default output first.
void addCards(std::vector<EndpointEntry>& entries, std::vector<AlsaPcms>& pcms)
{
    // ALSA's iterators start from -1 and set the number back to -1 after the last item, which ends
    // both loops here.
    int card = -1;
    bool first = true;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* control = nullptr;
        if (snd_ctl_open(&control, ("hw:" + std::to_string(card)).c_str(), 0) < 0)
            continue;
        snd_ctl_card_info_t* info = nullptr;
        // Stack memory that lasts until the function returns, so no path has to free it.
        snd_ctl_card_info_alloca(&info);
        if (snd_ctl_card_info(control, info) == 0) {
            const std::string id = cardText(info, &snd_ctl_card_info_get_id);
            const std::string name = cardText(info, &snd_ctl_card_info_get_name);
            int device = -1;
            while (snd_ctl_pcm_next_device(control, &device) == 0 && device >= 0) {
                snd_pcm_info_t* pcmInfo = nullptr;
                snd_pcm_info_alloca(&pcmInfo);
                snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
                snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_PLAYBACK);
                // The query asked for the playback stream, so a capture-only device fails here and
                // is skipped.
                if (snd_ctl_pcm_info(control, pcmInfo) < 0)
                    continue;
                // Names the card by its id instead of its number: id "PCH" and device 0 give
                // "hw:CARD=PCH,DEV=0".
                const std::string hw = "hw:CARD=" + id + ",DEV=" + std::to_string(device);
                const char* pcmName = snd_pcm_info_get_name(pcmInfo);
                // The first playback device found also stands behind the default entry, so a
                // machine with one such device lists two endpoints: "default" and the device
                // itself. The default's exclusive mode opens that device's hw name.
                if (first) {
                    entries.push_back({"default", "Default output (" + name + ")", DEVICE_STATE_ACTIVE});
                    pcms.push_back({"default", hw, "iec958:CARD=" + id + ",AES0=6"});
                    first = false;
                }
                // Every push to entries needs its push to pcms, because a client is later made
                // from the index alone.
                entries.push_back({hw, name + " - " + (pcmName ? pcmName : hw), DEVICE_STATE_ACTIVE});
                pcms.push_back({"default:CARD=" + id, hw, "iec958:CARD=" + id + ",AES0=6"});
            }
        }
        snd_ctl_close(control);
    }
}

// Opens without blocking, so a device in use gives an error at once instead of holding up the
// caller.
int openDefault(snd_pcm_t** pcm, const AlsaConfiguration& configuration)
{
    if (configuration.tree)
        return snd_pcm_open_lconf(pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK, configuration.tree);
    return snd_pcm_open(pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
}

// The first line of the description ALSA's name hints give the default PCM, if any.
std::string defaultHintDescription()
{
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return {};
    std::string description;
    // Stops at the first non-empty description; hints for other names are passed over.
    for (void** hint = hints; *hint && description.empty(); ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        if (name && std::string(name) == "default") {
            if (char* text = snd_device_name_get_hint(*hint, "DESC")) {
                description = text;
                // ALSA hands out hint strings from malloc, so each one is freed here, while the
                // list itself has its own call below.
                std::free(text);
            }
        }
        std::free(name);
    }
    snd_device_name_free_hint(hints);
    // With no newline, find returns npos and substr keeps the whole text; an empty description
    // stays empty.
    return description.substr(0, description.find('\n'));
}

// What ALSA says the default output is: its hint's description under the system's own
// configuration, else the kind of PCM it opened as.
std::string defaultOutputName(snd_pcm_t* pcm, const AlsaConfiguration& configuration)
{
    // The hints describe the system's configuration, so they would say nothing about a PCM opened
    // from a separate tree.
    if (!configuration.tree) {
        std::string description = defaultHintDescription();
        if (!description.empty())
            return description;
    }
    const char* type = snd_pcm_type_name(snd_pcm_type(pcm));
    return std::string("Default output (") + (type ? type : "ALSA") + ")";
}

// The default PCM as an endpoint when no card lists it: a plugin (a sound server, a file, a
// remote output) is a real output too, but only in shared mode.
void addPluginDefault(std::vector<EndpointEntry>& entries, std::vector<AlsaPcms>& pcms,
                      const AlsaConfiguration& configuration)
{
    // Opened only to learn that it works and what to call it, then closed again so that a client
    // can open it later.
    snd_pcm_t* pcm = nullptr;
    if (openDefault(&pcm, configuration) < 0)
        return;
    const std::string name = defaultOutputName(pcm, configuration);
    snd_pcm_close(pcm);
    entries.insert(entries.begin(), {"default", name, DEVICE_STATE_ACTIVE});
    // The empty names mark the modes a plugin cannot give; the client answers an exclusive request
    // for them with AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED.
    pcms.insert(pcms.begin(), {"default", "", ""});
}

}  // namespace

AlsaConfiguration::~AlsaConfiguration()
{
    if (tree)
        snd_config_delete(tree);
}

// Both vectors must have the same length and order: pcms[i] holds the names to open for
// entries[i].
AlsaBacking::AlsaBacking(std::vector<EndpointEntry> entries, std::vector<AlsaPcms> pcms,
                         std::shared_ptr<AlsaConfiguration> configuration)
    : entries_(std::move(entries)), pcms_(std::move(pcms)), configuration_(std::move(configuration))
{
}

// The index must be a position in endpoints(), as it is used unchecked. The client shares the
// configuration, so the tree stays alive even if this backing goes first.
IAudioClient* AlsaBacking::makeClient(std::size_t index)
{
    return makeAlsaClient(pcms_[index], configuration_);
}

// Takes the negative code as ALSA returns it: -EBUSY becomes AUDCLNT_E_DEVICE_IN_USE. Codes
// without a case of their own, -EPIPE among them, become E_FAIL.
HRESULT hresultFromAlsa(int error)
{
    switch (-error) {
    case EBUSY:
        return AUDCLNT_E_DEVICE_IN_USE;
    case ENODEV:
    case ENOENT:
    case ENXIO:
        return AUDCLNT_E_DEVICE_INVALIDATED;
    case EINVAL:
        return AUDCLNT_E_UNSUPPORTED_FORMAT;
    case EPERM:
    case EACCES:
        return E_ACCESSDENIED;
    case ENOMEM:
        return E_OUTOFMEMORY;
    default:
        return E_FAIL;
    }
}

// One counter for all clients of the process. It is atomic because each client holds only its own
// mutex when it adds to it.
std::atomic<unsigned long>& alsaXruns()
{
    static std::atomic<unsigned long> xruns{0};
    return xruns;
}

std::shared_ptr<Backing> makeAlsaBacking(std::shared_ptr<AlsaConfiguration> configuration)
{
    silenceAlsaOnce();
    // A null argument becomes an object with a null tree, so the code below can dereference it and
    // still gets the system's configuration.
    if (!configuration)
        configuration = std::make_shared<AlsaConfiguration>();
    std::vector<EndpointEntry> entries;
    std::vector<AlsaPcms> pcms;
    addCards(entries, pcms);
    if (entries.empty())
        addPluginDefault(entries, pcms, *configuration);
    // Null tells the caller that nothing can play; installMachineChoice then falls back to the
    // silent backing.
    if (entries.empty())
        return nullptr;
    return std::make_shared<AlsaBacking>(std::move(entries), std::move(pcms), std::move(configuration));
}

}  // namespace win::detail

namespace win::alsaaudio {

namespace {

// The tree starts empty, so PCMs opened through it are looked up among the text's own definitions
// and not in the system's files.
std::shared_ptr<detail::AlsaConfiguration> configurationFromText(const std::string& text)
{
    detail::silenceAlsaOnce();
    auto configuration = std::make_shared<detail::AlsaConfiguration>();
    snd_input_t* input = nullptr;
    if (snd_config_top(&configuration->tree) == 0 &&
        snd_input_buffer_open(&input, text.c_str(), static_cast<ssize_t>(text.size())) == 0) {
        snd_config_load(configuration->tree, input);
        snd_input_close(input);
    }
    return configuration;
}

}  // namespace

// Builds the backing directly with one endpoint and searches no cards, so the result does not
// depend on the machine's hardware.
void install(const TestDevice& device)
{
    auto configuration = configurationFromText(device.configuration);
    std::vector<detail::EndpointEntry> entries = {{device.id, device.name, DEVICE_STATE_ACTIVE}};
    std::vector<detail::AlsaPcms> pcms = {{device.sharedPcm, device.exclusivePcm, device.passthroughPcm}};
    detail::installBacking(std::make_shared<detail::AlsaBacking>(std::move(entries), std::move(pcms), configuration));
}

// The text only decides how PCM names resolve; the card search still sees the machine's real
// cards, and the text's "default" is tried only when they yield no endpoint.
void installMachineChoice(const std::string& configuration)
{
    std::shared_ptr<detail::Backing> backing = detail::makeAlsaBacking(configurationFromText(configuration));
    detail::installBacking(backing ? backing : detail::makeSilentBacking());
}

void uninstall()
{
    detail::installBacking(nullptr);
}

unsigned long recoveredXruns()
{
    return detail::alsaXruns().load();
}

}  // namespace win::alsaaudio
