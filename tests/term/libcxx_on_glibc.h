// For the POSIX-only build of tests/term/posix_only.sh: libc++ on glibc calls
// pthread_cond_clockwait, which glibc declares only with its GNU extensions. The C++
// library's need, not the game's: the game's files never call it.
#pragma once
#include <pthread.h>
#include <time.h>
extern "C" int pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t,
                                      const struct timespec*);
