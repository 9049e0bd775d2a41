/*
 * Reads and changes the calling thread's capability sets through the raw capget and capset calls,
 * reading them afresh for each question or change. TPortBindingPrivilege is meant to stand around
 * a bind; once DropPortBindingPrivilege has succeeded, it finds nothing permitted and does
 * nothing. On systems other than Linux the queries answer false and the drops report success.
 */
#include "process_capabilities.h"

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace qz {

#ifdef __linux__
namespace {

// glibc has no wrapper for the two calls; the kernel's interface is stable
// and two calls do not warrant a library.
struct TCapabilities {
  // Pid 0 means the calling thread. Version 3 spreads the capabilities over two 32-bit words,
  // hence the two Data entries.
  __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct Data[2] = {};
};

bool Read(TCapabilities& capabilities) { return syscall(SYS_capget, &capabilities.Header, capabilities.Data) == 0; }

bool InSet(int capability, __u32 __user_cap_data_struct::*set) {
  TCapabilities capabilities;
  // Capability 40 is bit 8 of word 1. A number out of range or a failed read counts as not set.
  return capability >= 0 && capability < 64 && Read(capabilities) &&
         (capabilities.Data[capability / 32].*set & (1u << (capability % 32))) != 0;
}

// Reads the thread's sets, lets change set or clear the capability's bit in
// its word of them, and writes them back.
template <typename TChange>
bool ChangeSets(int capability, TChange change) {
  TCapabilities capabilities;
  // capset replaces the sets as a whole, so they must be read first or the thread's other
  // capabilities would be lost.
  if (capability < 0 || capability >= 64 || !Read(capabilities)) return false;
  change(capabilities.Data[capability / 32], __u32{1u << (capability % 32)});
  return syscall(SYS_capset, &capabilities.Header, capabilities.Data) == 0;
}

}  // namespace

bool CapabilityPermitted(int capability) { return InSet(capability, &__user_cap_data_struct::permitted); }
bool CapabilityEffective(int capability) { return InSet(capability, &__user_cap_data_struct::effective); }

bool SetCapabilityEffective(int capability, bool effective) {
  return ChangeSets(capability, [effective](__user_cap_data_struct& sets, __u32 bit) {
    sets.effective = effective ? sets.effective | bit : sets.effective & ~bit;
  });
}

bool DropCapabilityForGood(int capability) {
  return ChangeSets(capability, [](__user_cap_data_struct& sets, __u32 bit) {
    // The kernel refuses an effective set that goes beyond the permitted one, so both bits are
    // cleared in the same capset call.
    sets.effective &= ~bit;
    sets.permitted &= ~bit;
    sets.inheritable &= ~bit;
  });
}

bool DropPortBindingPrivilege() { return DropCapabilityForGood(CAP_NET_BIND_SERVICE); }

TPortBindingPrivilege::TPortBindingPrivilege() {
  // raised_ is set only when this object did the raising, so an inner object does not lower the
  // capability while an outer one still needs it.
  if (CapabilityPermitted(CAP_NET_BIND_SERVICE) && !CapabilityEffective(CAP_NET_BIND_SERVICE))
    raised_ = SetCapabilityEffective(CAP_NET_BIND_SERVICE, true);
}

TPortBindingPrivilege::~TPortBindingPrivilege() {
  if (raised_) SetCapabilityEffective(CAP_NET_BIND_SERVICE, false);
}

#else

bool CapabilityPermitted(int) { return false; }
bool CapabilityEffective(int) { return false; }
bool SetCapabilityEffective(int, bool) { return false; }
bool DropCapabilityForGood(int) { return true; }
bool DropPortBindingPrivilege() { return true; }
TPortBindingPrivilege::TPortBindingPrivilege() = default;
TPortBindingPrivilege::~TPortBindingPrivilege() = default;

#endif

}  // namespace qz
