// SPDX-License-Identifier: MIT
// AllocCount.cpp: an LD_PRELOAD library that counts heap allocations in the whole process,
// and apart from them those made through C++'s operator new, which in these programs only
// their own C++ code makes (the C libraries, XCB among them, use malloc). On SIGUSR2 it writes
// both counts so far, "all new", as one line to the file named by ALLOC_COUNT_FILE.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);                           // NOLINT: glibc's allocator
void* __libc_calloc(std::size_t count, std::size_t size);        // NOLINT
void* __libc_realloc(void* p, std::size_t size);                 // NOLINT
void* __libc_memalign(std::size_t alignment, std::size_t size);  // NOLINT
}

namespace {

std::atomic<unsigned long long> allocations{0};
std::atomic<unsigned long long> cxx_allocations{0};
int report_fd = -1;

// Async-signal-safe decimal formatting.
int Append(char* text, int n, unsigned long long v) {
  char digits[24];
  int d = 0;
  do {
    digits[d++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (d > 0) text[n++] = digits[--d];
  return n;
}

void Report(int /*signal*/) {
  char text[64];
  int n = Append(text, 0, allocations.load());
  text[n++] = ' ';
  n = Append(text, n, cxx_allocations.load());
  text[n++] = '\n';
  if (report_fd >= 0) {
    // A handler can only give up: a fortified build will not let the results be ignored.
    if (::pwrite(report_fd, text, static_cast<std::size_t>(n), 0) < 0) return;
    if (::ftruncate(report_fd, n) != 0) return;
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
// glibc declares these with reserved parameter names.
void* calloc(std::size_t count, std::size_t size) {  // NOLINT(readability-inconsistent-*)
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {  // NOLINT(readability-inconsistent-*)
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return memalign(alignment, size);
}
// NOLINTNEXTLINE(readability-inconsistent-*)
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

void* operator new(std::size_t size) {
  cxx_allocations.fetch_add(1, std::memory_order_relaxed);
  void* p = malloc(size == 0 ? 1 : size);
  if (p == nullptr) std::abort();  // no C++ library here to throw with
  return p;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  cxx_allocations.fetch_add(1, std::memory_order_relaxed);
  return malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  free(p);
}
void operator delete[](void* p) noexcept {
  free(p);
}
void operator delete(void* p, std::size_t /*size*/) noexcept {
  free(p);
}
void operator delete[](void* p, std::size_t /*size*/) noexcept {
  free(p);
}
