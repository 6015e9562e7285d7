// The purchased-books query's own page size (see LoopbackServer.h).

#include "support/LoopbackServer.h"
#include "support/LoopbackServerState.h"

namespace zvrtest {

void LoopbackServer::setBoughtBooksPageSize(int size) {
    std::lock_guard lock(m_mutex);
    m_state->boughtBooksPageSize = std::max(0, size);
}

} // namespace zvrtest
