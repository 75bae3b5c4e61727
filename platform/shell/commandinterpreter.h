#pragma once
// The system's command interpreter for batch files, resolved by absolute path so that no program
// of the same name in the working directory or on PATH is started in its place: cmd.exe with
// "/C" on Windows, /bin/sh here.

#include <QString>
#include <QStringList>

namespace CommandInterpreter {

/// Absolute path of the interpreter.
QString program();
/// The arguments that run the batch file at path.
QStringList argumentsFor(const QString& batchFile);

}  // namespace CommandInterpreter
