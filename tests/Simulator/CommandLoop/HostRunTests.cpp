#include <Base/FileSystem.h>
#include <CommandLoop/CommandLoop.h>
#include <Support/DeviceFixture.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A host's run as a script: standard input that is no terminal.
class ScriptedHostRun : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        m_input = ::dup(STDIN_FILENO);
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    void TearDown() override
    {
        ::dup2(m_input, STDIN_FILENO);
        ::close(m_input);
        DeviceFixture::TearDown();
    }

private:
    int m_input { -1 };
};

// A flush guards against a power loss of the machine and makes a script wait on the disk at every
// write; a script skips it unless the device's setting asks for it, and a terminal keeps it.
TEST_F(ScriptedHostRun, WritesAreDurableOnlyWhenTheDeviceSaysSo)
{
    ASSERT_TRUE(platform::prepareHostRun());
    EXPECT_FALSE(platform::durableWrites());

    setDeviceSettings(platform::Value(platform::Dictionary { { "durableWrites", true } }));
    platform::prepareHostRun();
    EXPECT_TRUE(platform::durableWrites());

    setDeviceSettings(platform::Value(platform::Dictionary { { "durableWrites", false } }));
    platform::prepareHostRun();
    EXPECT_FALSE(platform::durableWrites());
}

}
