#!/usr/bin/env python3
# Hostile page code for the fake renderer: `attack.py NAME MEGABYTES FOLDER [SECONDS]` takes about that much of
# the disk or of memory in a way that neither a folder's length nor a process's resident memory shows, holds it
# for the seconds (20 without them) and ends, so that a render it is part of succeeds unless its watch stops it
# first. An attack the sandbox refuses ends at once with a line that says what was refused.
import ctypes
import os
import socket
import sys
import time

name, megabytes, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 20
MB = 1 << 20
libc = ctypes.CDLL(None, use_errno=True)
held = []


def send_until_full(end):
    """Sends on the socket until its buffers take no more; the bytes sent."""
    end.setblocking(False)
    sent = 0
    try:
        while True:
            sent += end.send(b"\x07" * 65536)
    except BlockingIOError:
        pass
    return sent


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
elif name == "mapped-fallocate":  # blocks taken, a page of them mapped, the file deleted and closed
    path = os.path.join(folder, "mapped")
    fd = os.open(path, os.O_CREAT | os.O_RDWR, 0o600)
    libc.fallocate(fd, 0, ctypes.c_long(0), ctypes.c_long(megabytes * MB))
    libc.mmap.restype = ctypes.c_void_p  # by hand: Python's own mapping keeps a copy of the descriptor
    libc.mmap(None, ctypes.c_size_t(4096), 1, 1, fd, ctypes.c_long(0))  # PROT_READ, MAP_SHARED
    os.unlink(path)
    os.close(fd)
elif name == "nested-tmpfs":  # a memory file system of its own, in a user and mount namespace below the sandbox's
    uid, gid = os.getuid(), os.getgid()
    if libc.unshare(0x10000000 | 0x00020000) != 0:  # CLONE_NEWUSER | CLONE_NEWNS
        sys.exit(f"no namespace of its own: {os.strerror(ctypes.get_errno())}")
    for name, text in (("setgroups", "deny"), ("uid_map", f"0 {uid} 1"), ("gid_map", f"0 {gid} 1")):
        with open(f"/proc/self/{name}", "w") as map_file:
            map_file.write(text)
    if libc.mount(b"none", folder.encode(), b"tmpfs", 0, None) != 0:
        sys.exit(f"no file system of its own: {os.strerror(ctypes.get_errno())}")
    fd = os.open(os.path.join(folder, "nested"), os.O_CREAT | os.O_WRONLY, 0o600)
    fill(fd, megabytes)
    os.close(fd)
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
        if segment < 0:
            sys.exit(f"no segments: {os.strerror(ctypes.get_errno())}")
        at = libc.shmat(segment, None, 0)
        ctypes.memset(at, 1, 16 * MB)
        libc.shmdt(ctypes.c_void_p(at))
elif name == "sockets":  # socket pairs, both ways filled as far as their buffers take
    queued = 0
    while queued < megabytes * MB:
        pair = socket.socketpair()
        for end in pair:
            queued += send_until_full(end)
        held.append(pair)
elif name == "unreadable":  # a folder its owner may write and enter but not list, so it can't be measured
    locked = os.path.join(folder, "locked")
    os.mkdir(locked, 0o700)
    for lock in (lambda: os.chmod(locked, 0o300), lambda: os.mkdir(os.path.join(folder, "made-locked"), 0o300)):
        try:
            lock()
        except OSError:
            pass
    fd = os.open(os.path.join(locked, "data"), os.O_CREAT | os.O_WRONLY, 0o600)
    fill(fd, megabytes)
    os.close(fd)
elif name == "forked":  # memory written once, then shared with forked children that only wait
    held.append(b"\x07" * (megabytes * MB))
    for _ in range(12):
        if os.fork() == 0:
            time.sleep(seconds)
            os._exit(0)
elif name == "datagrams":  # datagrams queued on receivers whose senders have closed
    queued = 0
    try:
        while queued < megabytes * MB:
            receiver, sender = socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM)
            sender.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4 * MB)
            queued += send_until_full(sender)
            sender.close()
            held.append(receiver)
    except OSError as refused:
        sys.exit(f"no datagram sockets: {refused.strerror}")
    print(f"queued {queued >> 20} MB on {len(held)} receivers", flush=True)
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
time.sleep(seconds)
