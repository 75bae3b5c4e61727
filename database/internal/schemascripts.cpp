/*
 * Holds the SQL text of each schema step as raw string constants. The product databases map them
 * to version numbers, and DopplerDatabase::upgrade() splits each one on ";" and runs its
 * statements in order. Creating scripts make whole tables and later ones only append columns with
 * ALTER TABLE, so a table's shape on disk is the sum of the steps applied to it so far.
 */
#include "database/internal/schemascripts.h"

namespace schema {

// Creates the table and seeds its single row with 1.0.0; later versions are written into that row
// by updateVersion().
const char* const kCreateVersionTable = R"sql(
CREATE TABLE version (
    major_version INTEGER,
    minor_version INTEGER,
    patch INTEGER
);
INSERT INTO version (major_version, minor_version, patch) VALUES (1, 0, 0);
)sql";

const char* const kCreatePatientTable = R"sql(
CREATE TABLE patient (
    id INTEGER PRIMARY KEY,
    folder TEXT UNIQUE,
    name TEXT,
    surname TEXT,
    date_of_birth TEXT
);
)sql";

const char* const kAddPatientGenderRace = R"sql(
ALTER TABLE patient ADD COLUMN gender INTEGER;
ALTER TABLE patient ADD COLUMN race INTEGER;
)sql";

// Two alternative session tables for the same kind of step. Both keep UNIQUE(patient_id, date),
// which is what lets a new session be found again by patient and date.
const char* const kCreateSessionTableFull = R"sql(
CREATE TABLE session (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    expected_date_of_delivery TEXT,
    estimation_method TEXT,
    symphysis_fundal REAL,
    FOREIGN KEY(patient_id) REFERENCES patient(id),
    UNIQUE(patient_id, date)
);
)sql";

const char* const kCreateSessionTableShort = R"sql(
CREATE TABLE session (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    FOREIGN KEY(patient_id) REFERENCES patient(id),
    UNIQUE(patient_id, date)
);
)sql";

// UNIQUE(filename) is what lets an added result be found again by its file name; SQLite treats
// NULLs as distinct, so it does not stop several rows without a file name.
const char* const kCreateResultTable = R"sql(
CREATE TABLE result (
    id INTEGER PRIMARY KEY,
    session_id INTEGER NOT NULL,
    filename TEXT,
    resistance_index REAL,
    pulsatility_index REAL,
    sd_ratio REAL,
    heart_rate REAL,
    note TEXT,
    FOREIGN KEY(session_id) REFERENCES session(id),
    UNIQUE(filename)
);
)sql";

// SQLite accepts a NOT NULL column added by ALTER TABLE only when it has a non-null default; rows
// that existed before this step read back that default time.
const char* const kAddResultTime = R"sql(
ALTER TABLE result ADD COLUMN time TEXT NOT NULL DEFAULT '12:00:00';
)sql";

const char* const kAddResultExamColumns = R"sql(
ALTER TABLE result ADD COLUMN examiner TEXT;
ALTER TABLE result ADD COLUMN institution TEXT;
ALTER TABLE result ADD COLUMN probe_sn TEXT;
ALTER TABLE result ADD COLUMN sw_version TEXT;
ALTER TABLE result ADD COLUMN frequency REAL;
ALTER TABLE result ADD COLUMN power REAL;
)sql";

const char* const kAddPatientIdColumns = R"sql(
ALTER TABLE patient ADD COLUMN idnumber TEXT;
ALTER TABLE patient ADD COLUMN hprn TEXT;
ALTER TABLE patient ADD COLUMN prevexam INTEGER;
)sql";

const char* const kAddResultSideSite = R"sql(
ALTER TABLE result ADD COLUMN side INTEGER;
ALTER TABLE result ADD COLUMN site TEXT;
)sql";

const char* const kAddResultOutcome = R"sql(
ALTER TABLE result ADD COLUMN outcome INTEGER;
)sql";

// UNIQUE(session_id) allows at most one history row per session, so a session's history can be
// found by session_id alone.
const char* const kCreateCvHistoryTable = R"sql(
CREATE TABLE cvhistory (
    id INTEGER PRIMARY KEY,
    session_id INTEGER NOT NULL,
    weight REAL,
    height REAL,
    exercise INTEGER,
    diet INTEGER,
    smoking_cig INTEGER,
    smoking_yrs INTEGER,
    alcohol INTEGER,
    bp_sys INTEGER,
    bp_dia INTEGER,
    heart_rate INTEGER,
    resp_rate INTEGER,
    temperature REAL,
    glucose REAL,
    ldl REAL,
    hdl REAL,
    medication TEXT,
    general_exam INTEGER,
    conditions INTEGER,
    symptoms INTEGER,
    events INTEGER,
    FOREIGN KEY(session_id) REFERENCES session(id),
    UNIQUE(session_id)
);
)sql";

const char* const kAddResultMarkers = R"sql(
ALTER TABLE result ADD COLUMN markermode INTEGER;
ALTER TABLE result ADD COLUMN markers TEXT;
)sql";

const char* const kAddResultShift = R"sql(
ALTER TABLE result ADD COLUMN sys_shift REAL;
ALTER TABLE result ADD COLUMN dia_shift REAL;
)sql";

} // namespace schema
