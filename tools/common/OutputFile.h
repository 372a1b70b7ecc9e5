// The output file of a tool job: opened and started with its header, or closed and deleted
// after a failure. Called on the job's worker thread only.
#pragma once

#include <initializer_list>
#include <string>

struct AVFormatContext;

namespace CorvelaneVideo {

// Opens UTF8PATH for writing (unless the muxer writes no file: then OPENED stays false) and
// writes the header, with "movflags" = "+faststart" when the muxer's short name holds one of
// FASTSTARTNAMES. False with MESSAGE set on failure; OPENED tells whether a file exists.
bool startOutputFile(AVFormatContext* output, const std::string& utf8Path,
                     std::initializer_list<const char*> faststartNames, bool& opened,
                     std::string& message);

// Closes the output's file when it has one open.
void closeOutputFile(AVFormatContext* output);

// Closes and deletes a file that was started; PATH is the output's wide path.
void discardOutputFile(AVFormatContext* output, const std::wstring& path);

}  // namespace CorvelaneVideo
