#pragma once

namespace puppet::framework {

class IPlatformManager;

// Holds the one platform manager through which the framework loads files, models and
// textures. The host sets it at start and deletes it when it stops; it is not owned here.
class Framework {
  public:
    static IPlatformManager* getPlatformManager() { return platformManager; }
    static void setPlatformManager(IPlatformManager* manager) { platformManager = manager; }

  private:
    static IPlatformManager* platformManager;
};

}  // namespace puppet::framework
