#pragma once

namespace vantorix_sdk {

// Adds the rotating vantorix_%N.log sink in the working folder. Only the first call does
// anything; the file counter continues after the logs already there so an earlier run's log
// survives the next start.
void installLogFileSink();

// LineID, time stamp, process and thread identifiers; existing attributes are kept.
void addCommonLogAttributes();

}  // namespace vantorix_sdk
