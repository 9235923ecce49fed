#pragma once
// The program's own modules: parts that only some pages or steps need, built as shared objects
// of their own with the libraries they use (the QR encoder, the network sockets), so that
// starting the program does not load and bind those libraries. A module is loaded the first
// time one of its functions is asked for and stays loaded for the rest of the run.
//
// A module lies beside the executable (lib<name>.so, <name>.dll on Windows); the programs, tests and benchmarks run
// from the build folder also find it in the folder the build puts it in.
#include <QString>
#include <QtGlobal>

// The entry point `function` of the module `name`. A module that cannot be loaded, or that
// lacks the function, raises EError with a Russian message naming the module and the reason.
QFunctionPointer ModuleFunction(const char* name, const char* function);

// The folder the modules are looked for in first (empty: the executable's folder). For tests,
// which show what a program does when a module is missing; modules loaded already stay.
void SetModuleFolder(const QString& folder);
