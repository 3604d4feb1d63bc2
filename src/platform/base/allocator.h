#pragma once
// How the process's memory allocator is set up, once, before anything else.

namespace tw {

// The C library keeps small freed blocks on quick lists and merges all of
// them at the next larger request. Repainting the colours of a long text
// frees hundreds of thousands of small blocks, and the merge then falls on
// the user's next keystroke (10 ms and more). Without the quick lists each
// block is merged as it is freed, a little at a time.
void spreadAllocatorWork();

} // namespace tw
