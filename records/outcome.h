#pragma once

#include <QString>

/// Management outcome stored as an int with every result (result row, register).
/// -1 means the examiner has not chosen one; only OutcomeDialog produces 0..2.
enum class Outcome : int {
    None = -1,
    RoutineCare = 0,
    ReferWithin2To3Days = 1,
    ImmediateReferral = 2,
};

/// The text of an outcome code; an empty text for -1 and any unknown code.
QString outcomeText(int code);

/// The code whose text the given text contains (case-insensitive, in code order); -1 when none.
int outcomeFromText(const QString& text);
