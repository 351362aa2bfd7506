/*
 * Ties a desktop host to one command: the constructor opens settings and spool and installs the
 * host, and the destructor uninstalls it. Callers must check ok() before using the other methods,
 * which dereference the host unchecked.
 */
#include "HostSession.h"

#include "app/bridge/HostActivity.h"

namespace ctl {

HostSession::HostSession(Context& ctx) : ctx_(ctx) {
    // Leaves host_ null, which makes ok() false; the store has already printed the reason.
    if (!ctx.store()) return;  // also creates the data folder
    host_ = std::make_unique<host::DesktopHost>(ctx.dataDir, ctx.clock);
    if (!host_->spool()) {
        ctx.failure("cannot use the notification spool: " + host_->spoolError());
        return;
    }
    setHostActivity(host_.get());
}

int HostSession::repostingStatus() {
    if (host_->repostingError().empty()) return kOk;
    return ctx_.failure("saved, but the notifications were not re-posted (" +
                        host_->repostingError() + "); the app tries again at its next re-posting");
}

std::optional<std::vector<host::SpooledNotification>> HostSession::rows() {
    std::string error;
    auto rows = host_->listSpool(&error);
    if (!rows) ctx_.failure("cannot read the notification spool: " + error);
    return rows;
}

HostSession::~HostSession() {
    // A host installed by someone else in the meantime is left alone.
    if (hostActivity() == host_.get()) setHostActivity(nullptr);
}

}  // namespace ctl
