#pragma once
// The alarm service's log: one line per event on standard error ("kiraru-alarmd: ..."), which
// the journal records when systemd runs the service. Problems that persist (no notification
// service, no sound device, an unreadable spool) are logged once when they start and once when
// they end, not at every attempt.

namespace service {

void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace service
