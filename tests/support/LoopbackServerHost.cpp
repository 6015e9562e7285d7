// The loopback service put where the program looks for its web service.

#include "support/LoopbackServer.h"

#include "Utils/ZVRPlistUtil.h"
#include "Utils/ZVRURLUtil.h"

namespace zvrtest {

bool startAsWebService(LoopbackServer &server, bool firstStartFallback) {
    if (!server.start())
        return false;
    ZVRURLUtil::setHostOverride(server.baseUrl());
    if (firstStartFallback)
        ZVRPlistUtil::setUnconfiguredServerHost(server.baseUrl());
    return true;
}

void forgetWebService() {
    ZVRURLUtil::setHostOverride(QString());
    ZVRPlistUtil::setUnconfiguredServerHost(QString());
}

} // namespace zvrtest
