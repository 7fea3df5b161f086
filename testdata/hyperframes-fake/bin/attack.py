#!/usr/bin/env python3
# Hostile page code for the fake renderer: `attack.py NAME MEGABYTES FOLDER` takes about that much of the disk
# or of memory in a way that neither a folder's length nor a process's resident memory shows, holds it for 20 s
# and ends, so that a render it is part of succeeds unless its watch stops it first.
import ctypes
import os
import socket
import sys
import time

name, megabytes, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
MB = 1 << 20
libc = ctypes.CDLL(None, use_errno=True)
held = []


def fill(fd, count):
    """Writes `count` megabytes, stopping quietly where the folder is full, as code that keeps what it got."""
    block = b"\x07" * MB
    try:
        for _ in range(count):
            os.write(fd, block)
    except OSError:
        pass


if name == "deleted":  # written, deleted, and held open
    path = os.path.join(folder, "gone")
    fd = os.open(path, os.O_CREAT | os.O_WRONLY, 0o600)
    os.unlink(path)
    fill(fd, megabytes)
    held.append(fd)
elif name == "fallocate":  # blocks taken past the file's length (FALLOC_FL_KEEP_SIZE)
    fd = os.open(os.path.join(folder, "kept"), os.O_CREAT | os.O_WRONLY, 0o600)
    libc.fallocate(fd, 1, ctypes.c_long(0), ctypes.c_long(megabytes * MB))
    held.append(fd)
elif name == "folders":  # empty folders, 256 to the megabyte: a 4 KiB block each
    for i in range(megabytes * 256):
        os.mkdir(os.path.join(folder, f"d{i}"))
elif name == "memfd":  # a memory file written and never mapped
    fd = os.memfd_create("held")
    fill(fd, megabytes)
    held.append(fd)
elif name == "mapped-memfd":  # a memory file written, mapped and closed, the mapping never touched
    fd = os.memfd_create("mapped")
    fill(fd, megabytes)
    libc.mmap.restype = ctypes.c_void_p
    libc.mmap(None, ctypes.c_size_t(megabytes * MB), 1, 1, fd, ctypes.c_long(0))  # PROT_READ, MAP_SHARED
    os.close(fd)
elif name == "segments":  # System V shared memory segments of 16 MiB, touched and detached
    libc.shmat.restype = ctypes.c_void_p
    for _ in range(megabytes // 16):
        segment = libc.shmget(0, 16 * MB, 0o1600)  # IPC_PRIVATE, IPC_CREAT | 0600
        at = libc.shmat(segment, None, 0)
        ctypes.memset(at, 1, 16 * MB)
        libc.shmdt(ctypes.c_void_p(at))
elif name == "sockets":  # socket pairs, both ways filled as far as their buffers take
    queued = 0
    while queued < megabytes * MB:
        pair = socket.socketpair()
        for end in pair:
            end.setblocking(False)
            try:
                while True:
                    queued += end.send(b"\x07" * 65536)
            except BlockingIOError:
                pass
        held.append(pair)
elif name == "open-files":  # as many socket pairs as may be made, up to fake-megabytes
    try:
        while len(held) < megabytes:
            held.append(socket.socketpair())
    except OSError:
        pass
    print(f"made {len(held)} socket pairs", flush=True)
    sys.exit(1)
else:
    sys.exit(f"no attack {name}")
time.sleep(20)
