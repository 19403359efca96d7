#pragma once

namespace vantorix_sdk {

// Adds the rotating vantorix_%N.log sink in the working folder. Only the first call does
// anything; the file counter continues after the logs already there and skips any number taken
// meanwhile, so no earlier run's or other program's log is emptied.
void installLogFileSink();

// False once the log file proved impossible to create or open; the records then go nowhere.
bool logFileInUse();

// LineID, time stamp, process and thread identifiers; existing attributes are kept.
void addCommonLogAttributes();

}  // namespace vantorix_sdk
