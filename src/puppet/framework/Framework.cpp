/*
 * Defines the storage for the shared platform manager pointer, null until set.
 */
#include "puppet/framework/Framework.h"

namespace puppet::framework {

IPlatformManager* Framework::platformManager = nullptr;

}  // namespace puppet::framework
