#pragma once
// A GUI program has no console of its own. Started from one (cmd, PowerShell), it can still
// write there: for --help, --version and the errors that stop the start.

namespace mirtok::windows {

// Points stdout and stderr at the parent's console for the life of this object, where there
// is one and they are not already redirected to a file or a pipe; then leaves the console as
// it was found: its output code page back, and the program detached from it.
class ParentConsole {
  public:
    ParentConsole();
    ParentConsole(const ParentConsole&) = delete;
    ParentConsole& operator=(const ParentConsole&) = delete;
    ~ParentConsole();

    // Whether stderr reaches something: the console, a file or a pipe.
    bool reachesStderr() const { return reachesStderr_; }

  private:
    bool reachesStderr_ = false;
    bool attached_ = false;
    unsigned codePage_ = 0;  // a UINT
};

}  // namespace mirtok::windows
