#include "HostSession.h"

#include "app/bridge/HostActivity.h"

namespace ctl {

HostSession::HostSession(Context& ctx) {
    if (!ctx.store()) return;  // also creates the data folder
    host_ = std::make_unique<host::DesktopHost>(ctx.dataDir, ctx.clock);
    if (!host_->spool()) {
        ctx.failure("cannot use the notification spool: " + host_->spoolError());
        return;
    }
    setHostActivity(host_.get());
}

HostSession::~HostSession() {
    if (hostActivity() == host_.get()) setHostActivity(nullptr);
}

}  // namespace ctl
