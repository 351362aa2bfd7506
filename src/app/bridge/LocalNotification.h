#pragma once

#include <string>

// Notifications and the version text, through the current host (see HostActivity.h).
class LocalNotification {
  public:
    static void cancel();
    static void show2(const std::string& message, int delay, int id, const std::string& sound);
    // The host's version text, or "" without a host.
    static std::string getVersionNo();

    // Brackets one re-posting: construct before cancel(), call commit() after the last show2().
    // Destroyed without commit() (an exception on the way), the re-posting is abandoned and the
    // host keeps what it had before.
    class Reposting {
      public:
        Reposting();
        ~Reposting();
        Reposting(const Reposting&) = delete;
        Reposting& operator=(const Reposting&) = delete;
        void commit();

      private:
        bool open_ = true;
    };
};
