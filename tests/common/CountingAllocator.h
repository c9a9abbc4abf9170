#pragma once
// Allocation counts of a program that links vorn_counting_allocator: that library replaces the global
// operator new and delete with ones that take their memory from malloc and count every block. A program has
// one global allocator, so link it only into a test or benchmark program of its own.
//
//   const long before = vorn::test::Allocations();
//   Step(30);
//   EXPECT_EQ(vorn::test::Allocations() - before, 0);

namespace vorn::test {

// Blocks handed out by operator new so far, on every thread.
long Allocations();
// Bytes the allocator reserves (its usable size) for the blocks not yet released.
long long LiveBytes();

}  // namespace vorn::test
