// What the tool needs of the system it runs on, beyond the DOS file
// services' contract: its arguments, the folders it is given, its console
// and the errors of its streams, and what its names may hold. One
// implementation per system (host_system_posix.cpp, host_system_win32.cpp);
// its stop requests are host_stop_requests.h, its file services and its
// trash the session's (app/session/host_session.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace dupereap::cli {

// The command line's arguments after the program's name, in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The absolute host path of the folder `given` names. False, with `error`
// set ("REFERENCE folder does not exist: …", "… is not a folder: …"), when
// it names no folder.
bool ResolveHostFolder(const std::string& what, const std::string& given,
                       std::string& resolved, std::string& error);

// True when `stream` is a terminal (a console window).
bool IsTerminal(std::FILE* stream);

// Readies the standard streams: a closed pipe is a failed write, not the
// end of the program; a console shows the tool's UTF-8 text.
void PrepareConsole();

// The text of a C library error number.
std::string ErrorText(int error_number);

// The error number of a failed write to a standard stream as every system
// names it, from the one the C library set (`error_number`): a pipe whose
// reader has gone is EPIPE.
int StreamWriteErrno(int error_number);

// Whether a name on this system may hold a backslash (on Windows it is the
// separator).
bool HostNamesHoldBackslash();

}  // namespace dupereap::cli
