// Working-memory test: the time taken to fill a block.
#include "Export.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

FT_EXPORT int memory_test(int size) {
  // A negative size is an allocation that cannot succeed.
  void* block = size < 0 ? nullptr : malloc(static_cast<size_t>(size));
  if (!block) {
    puts("Malloc Failed!");
    return -1;
  }
  timeval before;
  timeval after;
  gettimeofday(&before, nullptr);
  memset(block, 0xFF, static_cast<size_t>(size));
  // The fill must happen although the block is freed unread.
  __asm__ __volatile__("" : : "r"(block) : "memory");
  gettimeofday(&after, nullptr);
  long seconds = after.tv_sec - before.tv_sec;
  long micros = after.tv_usec - before.tv_usec;
  printf("thread %d: time -- %ld s %ld us\n", size, seconds, micros);
  puts("Memory is Good!");
  free(block);
  // In 64 bits: a long is 32-bit on the phone.
  return static_cast<int>(static_cast<int64_t>(seconds) * 1000000 + micros);
}

FT_EXPORT int ft_cit_mem_test(int size) { return memory_test(size); }
