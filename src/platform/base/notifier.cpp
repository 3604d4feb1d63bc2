/*
 * Holds the shared Notifier, which instance() builds when first called.
 */
#include "platform/base/notifier.h"

namespace tw {

Notifier& Notifier::instance()
{
    static Notifier notifier;
    return notifier;
}

} // namespace tw
