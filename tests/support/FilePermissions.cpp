/*
 * Lowers the thread's capabilities while an ObeyFilePermissions lives. The constructor reads them
 * with capget and clears the two override bits with capset only when one is set, remembering the
 * old effective word. The destructor rereads the sets and writes that word back.
 */
#include "FilePermissions.h"

#include <QtGlobal>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Both bits lie in the first 32-bit word of the capability sets, which is why only data[0] is
// changed.
constexpr unsigned Overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    // Version 3 uses two data words, so data has two entries; pid 0 means the calling thread.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

ObeyFilePermissions::ObeyFilePermissions()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        qFatal("capget failed");
    m_effective = data[0].effective;
    if ((m_effective & Overrides) == 0)
        return;
    data[0].effective &= ~Overrides;
    if (!capabilities(data, true))
        qFatal("capset failed");
    m_lowered = true;
}

ObeyFilePermissions::~ObeyFilePermissions()
{
    if (!m_lowered)
        return;
    __user_cap_data_struct data[2] = {};
    if (capabilities(data, false)) {
        data[0].effective = m_effective;
        capabilities(data, true);
    }
}
