/*
 * Reads the thread's capability sets, clears the three that override permission checks from the
 * effective set, and restores the saved sets on destruction only if the drop succeeded.
 */
#include "permissionsenforced.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ZRTest {

struct PermissionsEnforced::Saved {
    __user_cap_header_struct header {};
    __user_cap_data_struct data[2] {};
};

PermissionsEnforced::PermissionsEnforced()
{
    if (geteuid() != 0)
        return;
    saved = new Saved;
    saved->header.version = _LINUX_CAPABILITY_VERSION_3;
    saved->header.pid = 0;
    if (syscall(SYS_capget, &saved->header, saved->data) != 0)
        return;
    __user_cap_data_struct reduced[2] = {saved->data[0], saved->data[1]};
    // These capability numbers are below 32, so they live in the first word. The permitted set is
    // kept, which lets the destructor raise them again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    dropped = syscall(SYS_capset, &saved->header, reduced) == 0;
}

PermissionsEnforced::~PermissionsEnforced()
{
    if (dropped)
        syscall(SYS_capset, &saved->header, saved->data);
    delete saved;
}

bool PermissionsEnforced::active() const
{
    // A user other than root is already subject to permissions.
    return geteuid() != 0 || dropped;
}

} // namespace ZRTest
