// The search must not allocate: every operator new in this test binary is counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "opponent/opponent.h"

namespace {
// Atomic because the replaced operators serve every thread of the program.
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// GoogleTest 1.16 (Debian 13) allocates with the nothrow form, which must meet the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace mirtok {
namespace {

TEST(Search, AllocatesNothing) {
    const MoveRequest requests[] = {{{1, 4, 6, 2, 5, 7, 3, 8, 9}, 35, -1, 0, 8},
                                    {{1, 8, 4, 3, 5, 6, 2, 9, 7}, 34, 0, 0, 8},
                                    {{7, 2, 9, 4, 1, 6, 3, 8, 5}, 33, 1, 2, 5}};
    // The framework has allocated before this point, so only the growth across the loop counts.
    const long before = allocations.load();
    for (const MoveRequest& r : requests) {
        chooseMove(r);
        chooseMove<Counting::On>(r);
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
}  // namespace mirtok
