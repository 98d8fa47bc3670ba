#pragma once
// A GUI program has no console of its own. Started from one (cmd, PowerShell), it can still
// write there: for --help, --version and the errors that stop the start.

namespace mirtok::windows {

// Points stdout and stderr at the parent's console, where there is one and they are not
// already redirected to a file or a pipe. True when stderr then reaches something.
bool attachParentConsole();

}  // namespace mirtok::windows
