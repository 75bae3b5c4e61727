#pragma once

// The versioned schema scripts. Statements are separated by ";" and run one by one, so no
// statement may hold a ";" of its own. ALTER TABLE appends columns: the column order of a
// table is its creating script followed by the added columns in version order, and stored
// files depend on it.
namespace schema {

extern const char* const kCreateVersionTable;
extern const char* const kCreatePatientTable;
extern const char* const kAddPatientGenderRace;
extern const char* const kCreateSessionTableFull;
extern const char* const kCreateSessionTableShort;
extern const char* const kCreateResultTable;
extern const char* const kAddResultTime;
extern const char* const kAddResultExamColumns;
extern const char* const kAddPatientIdColumns;
extern const char* const kAddResultSideSite;
extern const char* const kAddResultOutcome;
extern const char* const kCreateCvHistoryTable;
extern const char* const kAddResultMarkers;
extern const char* const kAddResultShift;

} // namespace schema
