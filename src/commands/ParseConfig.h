#pragma once

// Switches of the spoken file names, fixed when the program starts.
struct ParseConfig {
    bool disableFileParsing = false;     // true: file names and the file map are left alone
    bool suppressFileParserLogs = false; // the file names write no log; kept for a debug build that does
};
