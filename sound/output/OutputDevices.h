// The list of active render endpoints for the sound panel, the default first. Called on the GUI
// thread; never fails (problems give a shorter or empty list).
#pragma once

#include <string>
#include <vector>

namespace Corvelane {

struct OutputDevice {
    std::string id;    // UTF-8 endpoint id
    std::string name;  // UTF-8 friendly name, empty when the endpoint has none
    bool isDefault = false;
};

std::vector<OutputDevice> listOutputDevices();

}  // namespace Corvelane
