#pragma once
// The desktop host (notification spool in the data folder) installed as the current host for one
// kiraru-ctl command, and removed again when the command ends.

#include <memory>
#include <optional>
#include <vector>

#include "Context.h"
#include "host/DesktopHost.h"

namespace ctl {

class HostSession {
  public:
    // Opens the spool in ctx.dataDir. ok() is false (and a message printed) when the saved
    // settings or the spool cannot be used.
    explicit HostSession(Context& ctx);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    bool ok() const { return host_ && host_->spool(); }
    host::DesktopHost& host() { return *host_; }

    // After a command that re-posted: kOk, or kFailure with a message when the re-posting was
    // not saved (the records are; the app's next re-posting tries again).
    int repostingStatus();
    // The spool's rows; nullopt (and a message printed) when it cannot be read.
    std::optional<std::vector<host::SpooledNotification>> rows();

  private:
    Context& ctx_;
    std::unique_ptr<host::DesktopHost> host_;
};

}  // namespace ctl
