/*
 * Checks the file layer of the simulated device and the formats it reads and writes. Fixture tests
 * map device paths to host paths. They cover reads that tell a missing file from an unreadable
 * one, atomic writes and the cleanup of stale temporaries, log appends limited to regular files
 * and kept to one line, and moving a broken file aside. Parameterised suites feed broken property
 * lists to both readers, check the nesting limit and round trips, and parse strings tables in
 * several encodings. The helpers build binary and XML property lists by hand so that depth and
 * content can be set exactly.
 */
#include <Base/FileSystem.h>
#include <Base/Json.h>
#include <Base/PropertyList.h>
#include <Base/Utf8.h>
#include <Base/XmlPropertyList.h>
#include <Foundation/NSBundle.h>
#include <SimulatedDevice/SystemLog.h>
#include <Support/DeviceFixture.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

class FileReading : public testing_support::DeviceFixture {
protected:
    // Writes the bytes as given at the device path, truncating whatever is there, without going
    // through the code under test.
    void put(const std::string& devicePath, std::string_view bytes)
    {
        std::ofstream(platform::hostPath(devicePath), std::ios::binary) << bytes;
    }
};

// MARK: - Files

TEST_F(FileReading, TellsMissingFromUnreadableWithoutEverBlocking)
{
    // A missing path and a path that exists but cannot be read as a file give different results;
    // /var is a folder and so reads as unreadable.
    EXPECT_TRUE(platform::readFile("/nothing/here").isMissing());
    EXPECT_TRUE(platform::readDictionary("/nothing/here").isMissing());
    EXPECT_TRUE(platform::readFile("/var").isUnreadable());
    // A FIFO without a writer would block an ordinary open for ever.
    ASSERT_EQ(::mkfifo(platform::hostPath("/fifo.plist").c_str(), 0600), 0);
    // Both readers refuse the FIFO instead of waiting for a writer.
    EXPECT_TRUE(platform::readFile("/fifo.plist").isUnreadable());
    EXPECT_TRUE(platform::readDictionary("/fifo.plist").isUnreadable());
    put("/array.plist", platform::xmlPropertyList(Value(Array { Value(1) })));
    EXPECT_TRUE(platform::readDictionary("/array.plist").isUnreadable());
    // A list whose root is an array parses, but it is not a dictionary, so readDictionary calls it
    // unreadable and gives this reason.
    EXPECT_EQ(platform::readDictionary("/array.plist").error(), "not a dictionary");
}

TEST_F(FileReading, AWriterRemovesOnlyStaleTemporariesOfItsOwnPattern)
{
    // Sets a file's modification time ten minutes back, which makes it stale.
    auto age = [&](const std::string& devicePath) {
        std::filesystem::last_write_time(
            platform::hostPath(devicePath), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
    };
    // Temporaries of /h.plist are named dot, file name, dot and six characters. Ab12Cd matches and
    // is aged. young1 matches but stays fresh. The other file's name and the eight-character
    // suffix do not match, so only the first file may be removed.
    for (const char* name : { "/.h.plist.Ab12Cd", "/.h.plist.young1", "/.other.plist.Ab12Cd", "/.h.plist.toolong7" })
        put(name, "left by a killed writer");
    for (const char* name : { "/.h.plist.Ab12Cd", "/.other.plist.Ab12Cd", "/.h.plist.toolong7" })
        age(name);
    ASSERT_TRUE(platform::writePropertyListAtomically("/h.plist", Value(Dictionary { { "a", 1 } })));
    EXPECT_FALSE(platform::fileExists("/.h.plist.Ab12Cd"));
    EXPECT_TRUE(platform::fileExists("/.h.plist.young1")) << "a writer may be using it right now";
    EXPECT_TRUE(platform::fileExists("/.other.plist.Ab12Cd"));
    EXPECT_TRUE(platform::fileExists("/.h.plist.toolong7"));
}

// A write takes a file's place in one step whether or not it is flushed: a reader that opened the old
// file reads it whole, nothing is left beside the file, and what is not a regular file at the path is
// dealt with as a rename deals with it.
class AtomicWrite : public FileReading, public ::testing::WithParamInterface<bool> {
protected:
    // Returns the names in /writes, sorted so that the comparison does not depend on directory
    // order.
    std::vector<std::string> folderEntries()
    {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(platform::hostPath("/writes")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(AtomicWrite, TakesThePlaceOfWhatIsThereWithoutDisturbingItsReaders)
{
    EXPECT_TRUE(platform::durableWrites()) << "durable unless a program says otherwise";
    // The parameter turns flushing on or off, and the same results are expected both ways.
    platform::setDurableWrites(GetParam());
    platform::createDirectories("/writes");
    put("/writes/file.txt", "old");
    // This reader is opened before the write and must keep seeing the old file after the new one
    // takes its place.
    int reader = ::open(platform::hostPath("/writes/file.txt").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    ASSERT_TRUE(platform::writeFileAtomically("/writes/file.txt", "new"));
    char bytes[8] = {};
    // The reader gets the three old bytes, not the new content.
    EXPECT_EQ(::read(reader, bytes, sizeof bytes), 3);
    EXPECT_EQ(std::string(bytes), "old");
    ::close(reader);
    EXPECT_EQ(platform::readFile("/writes/file.txt"), "new");
    struct stat status { };
    ASSERT_EQ(::stat(platform::hostPath("/writes/file.txt").c_str(), &status), 0);
    // The new file has the permission bits 0644.
    EXPECT_EQ(status.st_mode & 07777, 0644u);

    // A folder in the way stays, with what it holds; a link is replaced and its target kept.
    platform::createDirectories("/writes/folder.txt");
    put("/writes/folder.txt/inside", "kept");
    // The write fails and leaves the folder and its contents untouched.
    EXPECT_FALSE(platform::writeFileAtomically("/writes/folder.txt", "new"));
    EXPECT_EQ(platform::readFile("/writes/folder.txt/inside"), "kept");
    put("/writes/target.txt", "target");
    std::filesystem::create_symlink(platform::hostPath("/writes/target.txt"), platform::hostPath("/writes/link.txt"));
    // The link itself is replaced by a regular file; writing through the link would have changed
    // target.txt.
    ASSERT_TRUE(platform::writeFileAtomically("/writes/link.txt", "new"));
    EXPECT_FALSE(std::filesystem::is_symlink(platform::hostPath("/writes/link.txt")));
    EXPECT_EQ(platform::readFile("/writes/link.txt"), "new");
    EXPECT_EQ(platform::readFile("/writes/target.txt"), "target");

    EXPECT_EQ(folderEntries(), (std::vector<std::string> { "file.txt", "folder.txt", "link.txt", "target.txt" }))
        << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Writes, AtomicWrite, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "Durable" : "NotFlushed"); });

// A log is appended to only when it is a regular file: a link (which could lead out of the device) and
// its target stay as they are, and a FIFO without a reader neither blocks nor takes the line.
TEST_F(FileReading, ALogIsAppendedOnlyWhenItIsARegularFile)
{
    platform::createDirectories("/logs");
    // The first append creates a new regular file, and later lines follow the first one.
    EXPECT_TRUE(platform::appendToLog("/logs/new.log", "one\n"));
    EXPECT_TRUE(platform::appendToLog("/logs/new.log", "two\n"));
    EXPECT_EQ(platform::readFile("/logs/new.log"), "one\ntwo\n");

    put("/elsewhere.txt", "someone's file\n");
    std::filesystem::create_symlink(platform::hostPath("/elsewhere.txt"), platform::hostPath("/logs/link.log"));
    ASSERT_EQ(::mkfifo(platform::hostPath("/logs/fifo.log").c_str(), 0600), 0);
    platform::createDirectories("/logs/folder.log");
    // A link, a FIFO with no reader and a folder each refuse the line.
    for (const char* log : { "/logs/link.log", "/logs/fifo.log", "/logs/folder.log" })
        EXPECT_FALSE(platform::appendToLog(log, "line\n")) << log;
    EXPECT_TRUE(std::filesystem::is_symlink(platform::hostPath("/logs/link.log")));
    EXPECT_EQ(platform::readFile("/elsewhere.txt"), "someone's file\n");

    // The device's own log, where programs report what they could not read, is such a log.
    platform::createDirectories("/.device");
    // The system log path is made a link to an outside file; the log line must not reach that
    // file.
    std::filesystem::create_symlink(platform::hostPath("/elsewhere.txt"), platform::hostPath(platform::kSystemLogPath));
    platform::systemLog("test", "a line for the system log");
    EXPECT_EQ(platform::readFile("/elsewhere.txt"), "someone's file\n");
}

// Text from outside (a served version holding a line break) stays within its one line of a log: it
// adds no line that reads like one of the system's, and steers no terminal the log is read in. A JSON
// line stays the same JSON.
TEST_F(FileReading, TextFromOutsideStaysWithinItsLineOfALog)
{
    platform::createDirectories("/.device");
    // The message holds a line break followed by text shaped like a log entry, then a carriage
    // return, NEL, LINE SEPARATOR, an escape sequence, DEL and an invalid byte.
    platform::systemLog("Tamsio_Ruzuz",
        "version \"1.0\n812345678.000 tamsio: settings file unreadable\r\u0085\u2028\x1b[2J\x7f\xff\" passed over");
    std::string log = platform::readFile(platform::kSystemLogPath).value_or("");
    // Only the line's own final newline remains.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(" Tamsio_Ruzuz: version \"1.0\\u000a812345678.000 tamsio: settings file "
                       "unreadable\\u000d\\u0085\\u2028\\u001b[2J\\u007f\ufffd\" passed over\n"),
        std::string::npos)
        << log;

    platform::Value record(platform::Dictionary { { "version", "1\n\u0085\u2028\x7f\t" } });
    // The JSON writer escapes whatever would break the line, so the record ends at its single
    // newline.
    ASSERT_TRUE(platform::appendToLog("/.device/record.log", platform::toJson(record) + "\n"));
    std::string line = platform::readFile("/.device/record.log").value_or("");
    ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    // U+2028 does not appear raw either.
    EXPECT_EQ(line.find("\u2028"), std::string::npos) << line;
    auto read = platform::parseJson(line);
    ASSERT_TRUE(read.has_value()) << line;
    // Parsing the line gives back the exact original string.
    EXPECT_EQ((*read)["version"].stringValue(), "1\n\u0085\u2028\x7f\t");
}

TEST_F(FileReading, MovingAsideNeverReplacesAnEarlierFile)
{
    put("/s.plist", "first");
    // The first move uses the suffix as given; the second uses -2, so the earlier file is not
    // replaced.
    EXPECT_EQ(platform::moveAside("/s.plist", "unreadable"), "/s.plist.unreadable");
    put("/s.plist", "second");
    EXPECT_EQ(platform::moveAside("/s.plist", "unreadable"), "/s.plist.unreadable-2");
    EXPECT_EQ(platform::readFile("/s.plist.unreadable"), "first");
    EXPECT_EQ(platform::readFile("/s.plist.unreadable-2"), "second");
    // Nothing is left at /s.plist after the second move, so a third move fails.
    EXPECT_FALSE(platform::moveAside("/s.plist", "unreadable"));
}

// MARK: - Broken property lists

// A binary property list of `count` arrays, each holding the next; the last is empty.
std::string nestedBinary(size_t count)
{
    // Follows the bplist00 layout. Each object is a one-element array (0xA1) followed by a
    // four-byte big-endian reference to the next object, the last object is an empty array (0xA0),
    // and object 0 is the root.
    std::string bytes = "bplist00";
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < count; ++i) {
        offsets.push_back(uint32_t(bytes.size()));
        if (i + 1 < count) {
            bytes += char(0xA1);
            uint32_t next = uint32_t(i + 1);
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += char(next >> shift & 0xff);
        } else {
            bytes += char(0xA0);
        }
    }
    // The offset where the offset table starts; the trailer records it.
    uint64_t table = bytes.size();
    for (uint32_t offset : offsets)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char(offset >> shift & 0xff);
    // A 32-byte trailer holds offset and reference sizes of 4 at bytes 6 and 7, the object count
    // at bytes 8 to 15 and the table's offset at bytes 24 to 31, all big-endian. The root index at
    // bytes 16 to 23 stays 0.
    std::string trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 4;
    for (int k = 0; k < 8; ++k) {
        trailer[8 + k] = char(uint64_t(count) >> (56 - 8 * k) & 0xff);
        trailer[24 + k] = char(table >> (56 - 8 * k) & 0xff);
    }
    return bytes + trailer;
}

std::string nestedXml(size_t count)
{
    // Writes count opening array tags and then as many closing ones, so count is the nesting
    // depth; nestedXml(2) holds <array><array></array></array> inside the plist.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (size_t i = 0; i < count; ++i)
        xml += "<array>";
    for (size_t i = 0; i < count; ++i)
        xml += "</array>";
    return xml + "</plist>\n";
}

std::string binaryWithString(std::string_view ascii)
{
    std::string bytes = "bplist00";
    // The marker 0x5n carries the length in its low four bits, so this helper only builds strings
    // of up to 14 bytes.
    bytes += char(0x50 | ascii.size());
    bytes += ascii;
    uint8_t table = uint8_t(bytes.size());
    // A one-byte offset table holding 8, because the string object begins right after the
    // eight-byte header.
    bytes += char(8);
    std::string trailer(32, '\0');
    // Offsets and references are one byte each, there is one object, and the table's offset goes
    // in the last trailer byte.
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 1;
    trailer[31] = char(table);
    return bytes + trailer;
}

struct BrokenCase {
    const char* name;
    std::string bytes;
};

class BrokenPropertyList : public ::testing::TestWithParam<BrokenCase> { };

TEST_P(BrokenPropertyList, IsUnreadableWithoutAnAbort)
{
    // Both the own reader and the libplist path must report the bytes as unreadable instead of
    // aborting.
    auto read = platform::propertyListFromBytes(GetParam().bytes);
    EXPECT_TRUE(read.isUnreadable());
    EXPECT_TRUE(platform::propertyListFromBytesThroughLibplist(GetParam().bytes).isUnreadable());
}

// Explicit lengths keep the embedded NUL inside the literals instead of ending them there. The
// deep cases exceed kMaximumNesting by far, and the last one by exactly one level.
INSTANTIATE_TEST_SUITE_P(Files, BrokenPropertyList,
    ::testing::Values(BrokenCase { "NulInXmlString", std::string("<plist><string>a\0b</string></plist>", 35) },
        BrokenCase { "NulInXmlKey", std::string("<plist><dict><key>k\0</key><true/></dict></plist>", 47) },
        BrokenCase { "NulInBinaryString", binaryWithString(std::string_view("ab\0c", 4)) },
        BrokenCase { "XmlNested100000Deep", nestedXml(100000) },
        BrokenCase { "BinaryNested20000Deep", nestedBinary(20000) },
        BrokenCase { "XmlNestedJustTooDeep", nestedXml(platform::kMaximumNesting + 1) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyListNesting, TheDeepestAcceptedNestingReadsInBothFormats)
{
    // Exactly kMaximumNesting levels read in XML through both readers and in binary through the
    // own reader; one more binary level is refused.
    EXPECT_TRUE(platform::propertyListFromBytes(nestedXml(platform::kMaximumNesting)));
    EXPECT_TRUE(platform::propertyListFromBytesThroughLibplist(nestedXml(platform::kMaximumNesting)));
    EXPECT_TRUE(platform::propertyListFromBytes(nestedBinary(platform::kMaximumNesting)));
    EXPECT_TRUE(platform::propertyListFromBytes(binaryWithString("abc")));
    EXPECT_TRUE(platform::propertyListFromBytes(nestedBinary(platform::kMaximumNesting + 1)).isUnreadable());
}

// MARK: - What writers keep and write

TEST(PropertyListWriting, KeepsEveryValueOfAFileItDoesNotOwn)
{
    // Values the pane never writes itself: a UID, dates with a fraction or far from the reference
    // date, control characters, and a string that looks like a number.
    Value file(Dictionary {
        { "uid", Value(platform::Uid { 7 }) },
        { "fraction", Value(platform::Date { 721692800.25 }) },
        { "1900", Value(platform::Date { -3187296000.0 }) },
        { "2100", Value(platform::Date { 3124137600.5 }) },
        { "controls", "bell\a and escape\x1b" },
        { "plain", "2697.00" },
    });
    auto bytes = platform::propertyListBytes(file);
    auto back = platform::propertyListFromBytes(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, file);
    // Rewritten again, nothing drifts.
    EXPECT_EQ(platform::propertyListBytes(*back), bytes);
}

TEST(PropertyListWriting, XmlIsAlwaysValidText)
{
    Value value(Dictionary {
        { "latin1 \xe9", "caf\xe9" }, { "return", "a\rb" }, { "surrogate", "\xed\xa0\x80" }, { "control", "\x01" } });
    std::string xml = platform::xmlPropertyList(value);
    // Newline and tab are the only raw bytes below 0x20 allowed, so the carriage return must be
    // written escaped.
    for (unsigned char c : xml)
        EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << int(c);
    EXPECT_EQ(platform::validUtf8(xml), xml);
    auto back = platform::propertyListFromBytesThroughLibplist(xml);
    ASSERT_TRUE(back) << back.error();
    // Each invalid byte becomes U+FFFD, in the key as well. The surrogate's three bytes become
    // three replacement characters, and the carriage return comes back unchanged.
    EXPECT_EQ((*back)["latin1 \xEF\xBF\xBD"], Value("caf\xEF\xBF\xBD"));
    EXPECT_EQ((*back)["return"], Value("a\rb"));
    EXPECT_EQ((*back)["surrogate"], Value("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
}

// MARK: - Strings tables

struct StringsCase {
    const char* name;
    std::string bytes;
    std::map<std::string, std::string> expected;
};

class StringsTable : public ::testing::TestWithParam<StringsCase> { };

TEST_P(StringsTable, ReadsEveryGoodEntryAsValidText)
{
    // The parser returns every entry it could read; faulty entries are left out and parsing
    // carries on after them.
    EXPECT_EQ(platform::parseStringsTable(GetParam().bytes), GetParam().expected);
}

// Puts the little-endian byte-order mark FF FE first, then writes each UTF-16 unit low byte first.
std::string utf16LittleEndian(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += char(unit & 0xff);
        bytes += char(unit >> 8);
    }
    return bytes;
}

// An escaped surrogate pair joins into one character, while a lone surrogate or a Latin-1 byte
// becomes U+FFFD. Both byte-order marks are honoured and stray semicolons are skipped. A bad
// entry, a bad escape or an unterminated last entry drops only that entry.
INSTANTIATE_TEST_SUITE_P(Files, StringsTable,
    ::testing::Values(StringsCase { "EscapedSurrogatePair", "\"smile\" = \"\\UD83D\\UDE00 ok\";",
                          { { "smile", "\xF0\x9F\x98\x80 ok" } } },
        StringsCase { "LoneSurrogate", "\"a\" = \"\\UD83D!\";", { { "a", "\xEF\xBF\xBD!" } } },
        StringsCase { "Latin1Byte", "\"Title\" = \"Caf\xe9\";", { { "Title", "Caf\xEF\xBF\xBD" } } },
        StringsCase { "Utf16WithByteOrderMark", utf16LittleEndian(u"\"Title\" = \"Gr\u00fc\u00dfe \U0001F600\";"),
            { { "Title",
                "Gr\xC3\xBC\xC3\x9F"
                "e \xF0\x9F\x98\x80" } } },
        StringsCase { "Utf8WithByteOrderMark", "\xEF\xBB\xBF\"a\" = \"b\";", { { "a", "b" } } },
        StringsCase { "StraySemicolons", "\"a\" = \"1\";;\n;\"b\" = \"2\";", { { "a", "1" }, { "b", "2" } } },
        StringsCase {
            "OneBadEntry", "\"a\" = \"1\";\n\"b\" = = \"x\";\n\"c\" = \"3\";", { { "a", "1" }, { "c", "3" } } },
        StringsCase { "BadEscapeDropsItsEntry", "\"a\" = \"\\Uzz\";\n\"c\" = \"3\";", { { "c", "3" } } },
        StringsCase { "UnterminatedLastEntry", "\"a\" = \"1\";\n\"b\" = \"open", { { "a", "1" } } }),
    [](const auto& info) { return std::string(info.param.name); });

}
