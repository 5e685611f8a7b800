#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velnor::test {

// The superuser reads and searches every file whatever its mode. While this lives, the calling
// thread has no such power (it lowers its own effective capabilities and raises them again
// after), so a file of mode 0000 cannot be read, as for any other user. Tests run as root in
// some places; for any other user this changes nothing.
class NoReadOverride {
public:
    NoReadOverride() {
        if (::syscall(SYS_capget, &header_, data_) != 0)
            return;
        saved_ = data_[0].effective;
        data_[0].effective &= ~kOverrides;
        lowered_ = ::syscall(SYS_capset, &header_, data_) == 0;
    }
    ~NoReadOverride() {
        if (!lowered_)
            return;
        data_[0].effective = saved_;
        ::syscall(SYS_capset, &header_, data_);
    }
    NoReadOverride(const NoReadOverride&) = delete;
    NoReadOverride& operator=(const NoReadOverride&) = delete;

private:
    static constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data_[2]{};
    unsigned saved_ = 0;
    bool lowered_ = false;
};

}  // namespace velnor::test
