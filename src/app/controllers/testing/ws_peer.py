#!/usr/bin/python3
"""An independent WebSocket client for the controllers server's tests.

Usage: ws_peer.py PORT CLOSE_CODE
Connects, waits for "state" and "script_loaded", sends a command, a text that is no command and a second
command, pings, then closes with CLOSE_CODE (1005: a close frame without a payload) and prints one line per step.
"""

import asyncio
import json
import sys

import websockets
from websockets.frames import Close


async def run(port: int, close_code: int) -> None:
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", ping_interval=None, close_timeout=5)
    seen = []
    while not {"state", "script_loaded"} <= set(seen):
        message = json.loads(await asyncio.wait_for(ws.recv(), 5))
        seen.append(message.get("type"))
    print("received " + " ".join(seen), flush=True)
    await ws.send(json.dumps({"command": "toggle_play"}))
    await ws.send("not a command")
    await ws.send(json.dumps({"command": "speed_up", "amount": 2}))
    pong = await ws.ping(b"are you there")
    await asyncio.wait_for(pong, 5)
    print("pong", flush=True)
    if close_code == 1005:
        # The library refuses to write 1005 itself: an empty close payload is how it travels.
        await ws.write_close_frame(Close(1000, ""), b"")
    else:
        await ws.write_close_frame(Close(close_code, ""))
    await asyncio.wait_for(ws.wait_closed(), 5)
    print(f"closed {ws.close_code}", flush=True)


if __name__ == "__main__":
    asyncio.run(run(int(sys.argv[1]), int(sys.argv[2])))
