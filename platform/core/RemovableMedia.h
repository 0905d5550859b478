// Whether a file system lives on a removable medium (a USB stick, a memory card), which the
// handheld's file attributes mark as a storage card. The medium is found from the block device
// behind the file system: its own device number, or for file systems without one (FUSE drivers of
// exFAT and NTFS) the source device the mount table names, looked up in sysfs. The mount table is
// read once and again only after it changed (a mount or unmount), not at every lookup.
//
// ORVA_MOUNTINFO names a file in the format of /proc/self/mountinfo to read instead, and
// ORVA_SYSFS a folder laid out as /sys (tests use them to stand for a machine with a card).
#pragma once

#include <sys/types.h>

// True when the file system with this device number (stat's st_dev) is on a removable medium.
bool IsOnRemovableMedium(dev_t device);
