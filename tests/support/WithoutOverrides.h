#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Gives up, for the calling thread, the capabilities that let the superuser write anywhere, so
// that folder permissions apply as they do to a player; restored at the end of the scope.
class WithoutOverrides {
public:
    WithoutOverrides() {
        m_held = ::syscall(SYS_capget, &m_header, m_data) == 0;
        if (!m_held)
            return;
        __user_cap_data_struct lowered[2] = {m_data[0], m_data[1]};
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[0].effective &= ~(1u << capability);
        ::syscall(SYS_capset, &m_header, lowered);
    }
    ~WithoutOverrides() {
        if (m_held)
            ::syscall(SYS_capset, &m_header, m_data);
    }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_data[2]{};
    bool m_held = false;
};
