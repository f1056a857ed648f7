// SPDX-License-Identifier: MIT
// FaultShim.c: an LD_PRELOAD library that makes one of a program's calls fail or hang, for
// tests that watch what the program does about it. Set in the environment:
//   VELMIRA_FAULT_CALL    write, fsync, rename, renameat, renameat2, link, linkat, mkdirat or
//                         malloc (only blocks of 64 KiB or more count)
//   VELMIRA_FAULT_NTH     which call of it, from 1; 0 or unset: every call
//   VELMIRA_FAULT_ERRNO   the call fails with this errno (a number) instead of being made
//   VELMIRA_FAULT_MARK    a file made (holding "mark") when that call begins: a sign for the
//                         test, or a file that appears where the program is to write
//   VELMIRA_FAULT_HOLD    the call waits until this file exists (at most 30 s) before it goes on
//   VELMIRA_FAULT_NO_TMPFILE  set: opening with O_TMPFILE fails with EOPNOTSUPP, as on a file
//                         system without unnamed files
// The program's own calls are caught; the C library's calls inside itself are not.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { kLargeBlock = 64 * 1024 };

static const char* fault_call = "";
static long fault_nth = 0;
static int fault_errno = 0;
static const char* fault_mark = NULL;
static const char* fault_hold = NULL;
static int no_tmpfile = 0;
static long calls = 0;

__attribute__((constructor)) static void ReadFault(void) {
  const char* call = getenv("VELMIRA_FAULT_CALL");
  const char* nth = getenv("VELMIRA_FAULT_NTH");
  const char* error = getenv("VELMIRA_FAULT_ERRNO");
  fault_mark = getenv("VELMIRA_FAULT_MARK");
  fault_hold = getenv("VELMIRA_FAULT_HOLD");
  no_tmpfile = getenv("VELMIRA_FAULT_NO_TMPFILE") != NULL;
  fault_nth = nth != NULL ? strtol(nth, NULL, 10) : 0;
  fault_errno = error != NULL ? (int)strtol(error, NULL, 10) : 0;
  if (call != NULL) fault_call = call;  // last: nothing counts before the rest is read
}

static void* Next(const char* name) {
  return dlsym(RTLD_NEXT, name);
}

// Raw system calls, so that the shim's own work is not counted nor caught.
static void MakeMark(void) {
  const int fd = (int)syscall(SYS_openat, AT_FDCWD, fault_mark, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, "mark", 4);
  syscall(SYS_close, fd);
}

static void Hold(void) {
  for (int waited = 0; waited < 30000; ++waited) {
    if (syscall(SYS_faccessat, AT_FDCWD, fault_hold, F_OK) == 0) return;
    const struct timespec ms = {0, 1000000};
    syscall(SYS_nanosleep, &ms, NULL);
  }
}

// Whether this call of `name` is the one to meddle with; if so the mark is made and the hold
// waited out. True when it is then to fail (errno set).
static int Fails(const char* name) {
  if (strcmp(fault_call, name) != 0) return 0;
  ++calls;
  if (fault_nth != 0 && calls != fault_nth) return 0;
  if (fault_mark != NULL) MakeMark();
  if (fault_hold != NULL) Hold();
  if (fault_errno == 0) return 0;
  errno = fault_errno;
  return 1;
}

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*next)(int, const void*, size_t);
  if (next == NULL) next = (ssize_t(*)(int, const void*, size_t))Next("write");
  return Fails("write") ? -1 : next(fd, data, size);
}

int fsync(int fd) {
  static int (*next)(int);
  if (next == NULL) next = (int (*)(int))Next("fsync");
  return Fails("fsync") ? -1 : next(fd);
}

int rename(const char* from, const char* to) {
  static int (*next)(const char*, const char*);
  if (next == NULL) next = (int (*)(const char*, const char*))Next("rename");
  return Fails("rename") ? -1 : next(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static int (*next)(int, const char*, int, const char*);
  if (next == NULL) next = (int (*)(int, const char*, int, const char*))Next("renameat");
  return Fails("renameat") ? -1 : next(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  static int (*next)(int, const char*, int, const char*, unsigned);
  if (next == NULL) {
    next = (int (*)(int, const char*, int, const char*, unsigned))Next("renameat2");
  }
  return Fails("renameat2") ? -1 : next(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  static int (*next)(const char*, const char*);
  if (next == NULL) next = (int (*)(const char*, const char*))Next("link");
  return Fails("link") ? -1 : next(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static int (*next)(int, const char*, int, const char*, int);
  if (next == NULL) next = (int (*)(int, const char*, int, const char*, int))Next("linkat");
  return Fails("linkat") ? -1 : next(from_dir, from, to_dir, to, flags);
}

int mkdirat(int dir, const char* name, mode_t mode) {
  static int (*next)(int, const char*, mode_t);
  if (next == NULL) next = (int (*)(int, const char*, mode_t))Next("mkdirat");
  return Fails("mkdirat") ? -1 : next(dir, name, mode);
}

static int OpenAt(const char* symbol, int dir, const char* name, int flags, mode_t mode) {
  if (no_tmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int (*next)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))Next(symbol);
  return next(dir, name, flags, mode);
}

int openat(int dir, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  return OpenAt("openat", dir, name, flags, mode);
}

int openat64(int dir, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  return OpenAt("openat64", dir, name, flags, mode);
}

#ifndef VELMIRA_FAULT_NO_MALLOC
// glibc's own allocator under every malloc: not with a sanitizer, whose allocator must see them.
extern void* __libc_malloc(size_t size);

void* malloc(size_t size) {
  if (size >= kLargeBlock && Fails("malloc")) return NULL;
  return __libc_malloc(size);
}
#endif
