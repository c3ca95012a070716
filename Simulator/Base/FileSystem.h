#pragma once

// The device's file layer. A device is a folder on the host, the device root; absolute device paths
// ("/var/mobile/Library/Preferences/...") are kept as the system's code spells them and resolved
// under the root here. The root comes from setDeviceRoot(), else TAMSIO_DEVICE_ROOT, else the
// default device in the user's data folder.

#include "Failure.h"
#include "FileStamp.h"
#include "ReadResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

std::filesystem::path defaultDeviceRoot();
std::filesystem::path deviceRoot();
void setDeviceRoot(const std::filesystem::path&);
// A number that moves every time the root is set; what a process keeps of the device's files is
// kept only for as long as it stays.
uint64_t deviceRootGeneration();

// An absolute device path becomes a host path under the root; a relative path is left alone.
std::filesystem::path hostPath(std::string_view devicePath);

bool fileExists(std::string_view devicePath);
bool isDirectory(std::string_view devicePath);
// The bytes of a regular file, or why there are none: nothing at the path, or something there that
// cannot be read (a folder, a FIFO, a device: never opened in a way that could block). A caller that
// must not mistake one for the other reads once instead of asking first whether the file exists,
// which another process can change in between.
ReadResult<std::string> readFile(std::string_view devicePath);
// Writes beside the target (".NAME.XXXXXX"), flushes it to disk when writes are durable, and renames
// over it, so a reader never sees half a file. Temporary files of that pattern that a killed writer
// left behind are removed once they are older than any write could take. A failure says which step
// failed and why.
Outcome writeFileAtomically(std::string_view devicePath, std::string_view bytes);
// The same, giving the stamp of the file written. It is taken from that file before the rename: once
// ours is in place another writer may rename its own over it, and that one's stamp must not pass for
// ours. A failure when nothing was written.
Expected<FileStamp> writeFileAtomicallyStamped(std::string_view devicePath, std::string_view bytes);
// Whether an atomic write flushes its file to disk before the rename. The rename alone keeps a file
// whole when its writer is killed; the flush also keeps it through a power loss of the machine, which
// costs a wait on the disk at every write. On unless a program turns it off (the hosts do for a
// script, see CommandLoop.h).
void setDurableWrites(bool durable);
bool durableWrites();

// Why the device's programs cannot write their files (".device/", the preferences folder), as
// "PATH: REASON"; nullopt when they can.
std::optional<std::string> deviceWriteProblem();

// open(2) of a device path: a descriptor, or -1 with errno set.
int openFile(std::string_view devicePath, int flags, mode_t mode = 0);
// open(2) of a device path that only a regular file passes: a link at the path is not followed and a
// FIFO never makes the caller wait (O_NOFOLLOW, O_NONBLOCK, O_NOCTTY and O_CLOEXEC are added to
// `flags`); -1 when the path holds anything else or cannot be opened.
int openRegularFile(std::string_view devicePath, int flags, mode_t mode = 0);
// Opens a log of the device for appending, creating it when missing: a descriptor, or -1 when the path
// holds anything but a regular file. A link there (which could lead out of the device) is not
// followed, and a FIFO never makes the caller wait for a reader.
int openLogForAppending(std::string_view devicePath, mode_t mode = 0644);
// Appends the text to such a log in one write, so lines of programs that log at once never
// interleave, as one line (logLine): whatever text from outside it holds adds no line of its own.
// False when the log could not be opened or written.
bool appendToLog(std::string_view devicePath, std::string_view text, mode_t mode = 0644);
// `text` kept within one line of a log: every control character but a line feed that ends it (line
// breaks, returns, escape sequences, DEL, the C1 controls) and the line and paragraph separators are
// written as "\u000a" and the like, bytes that are not UTF-8 as U+FFFD. A JSON line stays the same
// JSON, and a log read in a terminal steers nothing. Every log of the device is written through it.
std::string logLine(std::string_view text);
bool createDirectories(std::string_view devicePath);
// Names of the entries of a folder, sorted; empty when it cannot be listed (every caller treats a
// folder it cannot list as one without entries).
std::vector<std::string> contentsOfDirectory(std::string_view devicePath);
bool removeItem(std::string_view devicePath);
// Renames whatever is at the path to "PATH.REASON" (or "PATH.REASON-2", "-3", ... when that name is
// taken; nothing is ever replaced) and gives the new device path; nullopt when it could not be moved.
std::optional<std::string> moveAside(std::string_view devicePath, std::string_view reason);

// The moments inside a file operation at which another process may act: just before a file is opened
// for reading, and just after an atomic write renamed its file into place. Tests put that other
// process's step there; the observer runs on the thread doing the operation. Pass nullptr to stop.
enum class FileStep { WillOpenForReading, DidRenameIntoPlace };
void setFileStepObserverForTesting(std::function<void(FileStep, std::string_view devicePath)>);

}
