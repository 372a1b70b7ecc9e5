// Test seam of the ALSA backing: one endpoint whose PCMs are defined by an ALSA configuration
// text held in-process (for example the null and file plugins), instead of the sound cards.
// install() and uninstall() are called while no audio object exists.
#pragma once

#include <string>

namespace win::alsaaudio {

struct TestDevice {
    std::string id = "alsa-test";
    std::string name = "ALSA test output";
    std::string configuration;  // ALSA configuration text defining the PCMs below
    std::string sharedPcm;
    std::string exclusivePcm;
    std::string passthroughPcm;
};

void install(const TestDevice& device);

// The machine's own choice of backing, made over this ALSA configuration text in place of the
// system's: the cards, else the default PCM when it opens, else no endpoints.
void installMachineChoice(const std::string& configuration);
void uninstall();

// ALSA xruns recovered inside the layer since the process started (kept apart from the
// output's own underrun count, which means an empty ring).
unsigned long recoveredXruns();

}  // namespace win::alsaaudio
