#pragma once

#include <cstdio>
#include <sys/resource.h>
#include <time.h>

/// CPU seconds of the calling thread.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

/// The part of the calling thread's CPU time the kernel spent for it (its system calls, sleeps and
/// wake-ups), as the kernel accounts it.
inline double threadSystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

/// Voluntary context switches of the calling thread so far: the times it slept and was woken.
inline long threadWakeups() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

/// The machine's load average over the last minute (/proc/loadavg); -1 when it cannot be read. A
/// figure is read beside the load it was taken under: the counters load_start and load_end.
inline double loadAverage() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}
