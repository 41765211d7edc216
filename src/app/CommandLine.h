// The program's command line: the answers a terminal gets (help, version, a mistake) and the
// files and addresses the window is to take, which it takes as a drop of them.
#pragma once

#include "app/DropDecision.h"

#include <QString>
#include <QStringList>

namespace clipora {

enum class CommandLineRequest { OpenWindow, Help, Version, Mistake };

struct CommandLine {
    CommandLineRequest Request = CommandLineRequest::OpenWindow;
    // The files and addresses named, in their order, as a drop from a file manager carries them.
    DropOffer Given;
    QString Mistake;   // what was wrong, for Mistake
};

// Reads `arguments` (the program's name first, as QCoreApplication::arguments() has it); a relative
// path is taken from `workingFolder`. Needs no application object.
CommandLine ReadCommandLine(const QStringList& arguments, const QString& workingFolder);

// Tells the terminal what Help, Version or Mistake ask for (standard output for the first two,
// standard error for a mistake) and gives the program's exit code. The usage line names the
// program as it was started, which needs an application object.
int AnswerOnTerminal(const CommandLine& line);

}  // namespace clipora
