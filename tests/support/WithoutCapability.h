#pragma once

// An administrator's right taken from the test's thread for a while: as root, the system lets a
// test read, enter and write anything, and a test of what an ordinary user meets drops the right
// that would let it.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

/// While it lives, the calling thread lacks `capability` (an administrator's right to change the
/// bits of any file, say), as a process of an ordinary user does; other threads keep theirs.
class WithoutCapability {
public:
    explicit WithoutCapability(int capability) {
        if (::syscall(SYS_capget, &m_header, m_before) != 0)
            return;
        __user_cap_data_struct without[2] = {m_before[0], m_before[1]};
        without[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        m_dropped = ::syscall(SYS_capset, &m_header, without) == 0;
    }
    ~WithoutCapability() {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_before);
    }
    WithoutCapability(const WithoutCapability&) = delete;
    WithoutCapability& operator=(const WithoutCapability&) = delete;
    bool dropped() const { return m_dropped; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_before[2]{};
    bool m_dropped = false;
};
