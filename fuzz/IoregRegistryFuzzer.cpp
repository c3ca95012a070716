// The registry printer takes any registry entry and the ioreg-script parser any output, the
// printer's included.

#include <Base/PropertyList.h>
#include <PowerSource.h>
#include <RegistryPrinter.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Raw script output.
    tamsio::parseIoregOutput(std::string(bytes));
    // A registry entry, printed and parsed as the script would.
    auto entry = platform::propertyListFromBytes(bytes);
    if (!entry || !entry->isDictionary())
        return 0;
    tamsio::parseIoregOutput(device::registryEntryText("AppleSmartBattery", *entry));
    return 0;
}
