/*
 * Sets glibc's fast-bin size limit to zero; with other C libraries the call does nothing.
 */
#include "platform/base/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tw {

void spreadAllocatorWork()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}

} // namespace tw
