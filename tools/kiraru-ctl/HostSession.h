#pragma once
// The desktop host (notification spool in the data folder) installed as the current host for one
// kiraru-ctl command, and removed again when the command ends.

#include <memory>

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
    host::NotificationSpool& spool() { return *host_->spool(); }

  private:
    std::unique_ptr<host::DesktopHost> host_;
};

}  // namespace ctl
