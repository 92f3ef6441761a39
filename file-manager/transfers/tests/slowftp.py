# A slow FTP server for the client's deadline tests: on 127.0.0.1, a free
# port, "ready <port>" on standard output once it listens. It greets and
# answers every command with a short fixed reply sent one byte every 0.3 s,
# so that each reply comes within a few seconds but a call reading several
# takes their sum; it ends when its standard input closes.
import os
import socket
import sys
import threading
import time

REPLIES = {b"USER": b"331 b\r\n", b"PASS": b"230 c\r\n"}


def slowly(connection, reply):
    for byte in reply:
        connection.sendall(bytes([byte]))
        time.sleep(0.3)


def serve(connection):
    with connection:
        try:
            slowly(connection, b"220 a\r\n")
            for line in connection.makefile("rb"):
                slowly(connection, REPLIES.get(line[:4].upper(), b"200 d\r\n"))
        except OSError:
            pass


def stop_when_stdin_closes():
    sys.stdin.read()
    os._exit(0)


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4)
print("ready", listener.getsockname()[1], flush=True)
threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
while True:
    peer, _ = listener.accept()
    threading.Thread(target=serve, args=(peer,), daemon=True).start()
