/*
 * Lists output devices from a virtual sound system: the default moves to the front, the rest keep
 * their order, and failures give an empty list. A VirtualSound applies its configuration while it
 * is in scope, so it has to exist before listOutputDevices is called.
 */
#include "sound/output/OutputDevices.h"
#include "tests/sound/output/OutputRig.h"

#include <gtest/gtest.h>

using namespace Corvelane;
using namespace CorvelaneTest;
namespace va = win::virtualaudio;

TEST(OutputDevices, DefaultComesFirstOthersKeepTheirOrder)
{
    va::Configuration configuration;
    configuration.endpoints = {va::standardEndpoint("a", "First"), va::standardEndpoint("b", "Second"),
                               va::standardEndpoint("c", "Dritte Ausgabe \xC3\xBC\xE2\x82\xAC")};
    va::Endpoint disabled = va::standardEndpoint("d", "Disabled");
    // Left out of the result, so five endpoints give four devices. The endpoint without a name
    // stays, with an empty string in its place.
    disabled.state = win::DEVICE_STATE_DISABLED;
    va::Endpoint nameless = va::standardEndpoint("e", "");
    nameless.name.reset();
    configuration.endpoints.push_back(disabled);
    configuration.endpoints.push_back(nameless);
    configuration.defaultEndpoint = 1;
    VirtualSound sound(configuration);
    std::vector<OutputDevice> list = listOutputDevices();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].id, "b");
    EXPECT_TRUE(list[0].isDefault);
    EXPECT_EQ(list[1].id, "a");
    EXPECT_EQ(list[2].id, "c");
    EXPECT_EQ(list[2].name, "Dritte Ausgabe \xC3\xBC\xE2\x82\xAC");
    EXPECT_FALSE(list[2].isDefault);
    EXPECT_EQ(list[3].id, "e");
    EXPECT_EQ(list[3].name, "");
}

TEST(OutputDevices, NoDevicesOrNoEnumeratorGiveAnEmptyList)
{
    {
        // The inner scope ends this sound system before the next one is set up.
        va::Configuration none;
        none.defaultEndpoint = -1;
        VirtualSound sound(none);
        EXPECT_TRUE(listOutputDevices().empty());
    }
    va::Configuration broken;
    broken.endpoints = {va::standardEndpoint("a", "First")};
    // Fails the first attempt alone: the first listing is empty, the second finds the endpoint, so
    // a failure is not remembered.
    broken.classNotRegistered = 1;
    VirtualSound sound(broken);
    EXPECT_TRUE(listOutputDevices().empty());
    EXPECT_EQ(listOutputDevices().size(), 1u);
}
