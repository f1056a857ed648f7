// AllocCount.cpp: an LD_PRELOAD library that counts heap allocations in the whole process.
// On SIGUSR2 it writes the count so far, as one decimal line, to the file named by
// ALLOC_COUNT_FILE.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);                       // NOLINT: glibc's allocator
void* __libc_calloc(std::size_t count, std::size_t size);    // NOLINT
void* __libc_realloc(void* p, std::size_t size);             // NOLINT
void* __libc_memalign(std::size_t alignment, std::size_t size);  // NOLINT
}

namespace {

std::atomic<unsigned long long> allocations{0};
int report_fd = -1;

void Report(int /*signal*/) {
  char text[24];
  int n = 0;
  unsigned long long v = allocations.load();
  char digits[24];
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  text[n++] = '\n';
  if (report_fd >= 0) {
    (void)::pwrite(report_fd, text, static_cast<std::size_t>(n), 0);
    (void)::ftruncate(report_fd, n);
  }
}

__attribute__((constructor)) void Start() {
  const char* path = std::getenv("ALLOC_COUNT_FILE");
  if (path != nullptr) report_fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::signal(SIGUSR2, Report);
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}
