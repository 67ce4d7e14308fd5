// The stop requests the system sends the tool: Ctrl-C and the signals or
// console events that ask a program to end. The run stops as its stop
// button would stop it, before its next erasure; a second request does not
// wait for that. One implementation per system (host_stop_requests_posix.cpp,
// host_stop_requests_win32.cpp), as host_system.h.
#pragma once

namespace dupereap::cli {

// Installs the handlers of the stop requests: Ctrl-C, SIGTERM and SIGHUP
// (on Windows Ctrl-C, Ctrl-Break and the console's close, logoff and
// shutdown). The first is kept for the next yield; a second one, or
// SIGQUIT, ends the program at once, or, when an erasure is between its
// steps, as soon as it has finished or undone itself (by the second
// signal, which a shell then sees as the program's end).
void InstallInterruptHandler();
// True once, for each stop request kept since the last call.
bool TakeInterrupt();
// Whether a stop request came since the handlers were installed.
bool StopRequested();
// The exit status of a stopped run: 128 + the first stop signal's number
// (SIGINT 130, SIGHUP 129, SIGTERM 143); on Windows 130 for every request.
int StoppedStatus();

}  // namespace dupereap::cli
