"""The process's resident memory as the kernel reports it, for the fuzz
targets' memory checks."""


def status(name):
    """A field of /proc/self/status (VmRSS, VmHWM), in bytes."""
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1]) * 1024
    return 0


def reset_peak():
    """Sets the kernel's mark of the resident peak (VmHWM) back to the
    present; OSError where /proc/self/clear_refs cannot be written."""
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
