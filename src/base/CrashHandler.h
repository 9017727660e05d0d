#pragma once

// Installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that write a crash record to
// "dump.dmp" in the current working directory (signal, fault address, thread id, backtrace) using
// async-signal-safe calls only, then let the signal end the process as it would have.
// When the file cannot be created the record is skipped and the process still ends.
void installCrashHandler();
