// Reports of files that cannot be opened or written: each names the file and
// the reason the system gave (its error number turned into text).
#pragma once

#include <cstdio>
#include <string>

// The system's text for an error number; "unknown reason" for 0.
std::string SystemReason(int error);

// Writes "\ncan't open %s \n" with the name, then "reason: %s\n" with the
// system's text, on the error stream.
void ReportOpenFailure(const std::string& name, int error);

// The path of an open stream as the system knows it, or "the output file"
// when it cannot be told.
std::string StreamFileName(FILE* file);

// 0 when every write to the stream so far succeeded (it is flushed to find
// out), else the error number of the failure (EIO when the system kept none).
int StreamWriteError(FILE* file);

// Flushes and closes the stream: 0 when every write and the close succeeded,
// else the error number of the first failure (EIO when the system kept none).
// The stream is closed in every case.
int CloseWrittenStream(FILE* file);

// Writes "\ncan't write %s \n" with the name and "reason: %s\n" with the
// system's text on the error stream, then raises fatal code 3.
[[noreturn]] void FatalWriteFailure(const std::string& name, int error);
// The same for an open stream, named by StreamFileName.
[[noreturn]] void FatalWriteFailure(FILE* file, int error);

// Raises fatal code 3, naming the stream's file and the reason, when a write
// to the stream has failed.
void CheckStreamWritten(FILE* file);
