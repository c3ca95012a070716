#pragma once

// Property lists through libplist: XML and binary on read; on write XML, or binary where XML cannot
// keep a value exactly. Reading gives the value, "missing" when nothing is at the path, or
// "unreadable" for anything else: truncated or malformed text, a NUL inside a string or key, nesting
// deeper than kMaximumNesting. Callers that need a dictionary ask readDictionary.

#include "Failure.h"
#include "ReadResult.h"
#include "Value.h"

#include <string>
#include <string_view>

namespace platform {

ReadResult<Value> propertyListFromBytes(std::string_view bytes);
// The same without the fast XML path: what libplist alone makes of the bytes. For the tests and the
// fuzz target that hold the fast path to libplist's answers.
ReadResult<Value> propertyListFromBytesThroughLibplist(std::string_view bytes);
// What a writer stores: XML, or a binary property list when the value holds something XML cannot keep
// exactly (a UID, a date with a fraction of a second or far from today, a string with control
// characters). Either way every value of a file that was read comes back the same.
std::string propertyListBytes(const Value&);
// XML always, for showing a value to a person: DEL and the C1 controls in text are written as
// character references ("&#155;"), which read the same and which a terminal shows as they are.
std::string propertyListXml(const Value&);

ReadResult<Value> readPropertyList(std::string_view devicePath);
// The file's root when it is a dictionary; any other root is unreadable.
ReadResult<Value> readDictionary(std::string_view devicePath);
Outcome writePropertyListAtomically(std::string_view devicePath, const Value&);

}
