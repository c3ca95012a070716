// The library's one constructor: it runs when the tweak loader loads tamsio.dylib into a process.
#include "tamsio.h"

namespace {

__attribute__((constructor)) void initialize() { tamsio::initialize(); }

}
