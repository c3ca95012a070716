#pragma once

namespace device {

// `tamsio-device webservice [--port N]`: the maker's web service on the device, until interrupted.
void registerWebServiceCommand();

}
