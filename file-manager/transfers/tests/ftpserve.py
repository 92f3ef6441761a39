# Serves one folder over FTP on 127.0.0.1 for the FTP client's tests and
# benchmarks: user and password from the arguments, a free port, "ready
# <port>" on standard output once it listens; it ends when its standard
# input closes. A line "home <folder>" on standard input serves that folder
# to the logins that follow (answered "ok"), so one server can serve the
# fresh folder of each test in turn. A line "swap <file>\t<folder>\t<target>"
# (answered "ok") makes the next RETR of a file named <file>, before it is
# answered, rename <folder> to <folder>.moved and put a link to <target> in
# its place: a client's local folder swapped while it downloads. A fourth
# argument, when given, is how many bytes a second the server reads of an
# upload, evenly.
import logging
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password = sys.argv[1:4]


class PacedDTPHandler(DTPHandler):
    """Reads no faster than read_limit bytes a second since the connection
    came, pausing after each chunk that got ahead; the server does nothing
    else meanwhile, which a test serving one upload does not mind."""

    read_limit = 0

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self._started = time.monotonic()
        self._read = 0

    def use_sendfile(self):
        return False

    def recv(self, buffer_size):
        chunk = super().recv(buffer_size)
        self._read += len(chunk)
        ahead = self._started + self._read / self.read_limit - time.monotonic()
        if ahead > 0:
            time.sleep(ahead)
        return chunk


class HandingOverActiveDTP(ActiveDTP):
    """pyftpdlib keeps the connector of a PORT after it handed its socket
    to the data handler, and closes it at the session's next PORT or QUIT,
    unregistering the socket's old descriptor from the poller once more. By
    then the transfer may be over and another client's new connection may
    have been given that number: the server would never read that client
    again, and it would wait for a reply until its time-out. A client whose
    QUIT comes a moment after another client connected (a busy machine
    orders them so) hit this; once handed over, the connector forgets the
    descriptor."""

    def handle_connect(self):
        super().handle_connect()
        self._fileno = None


FTPHandler.active_dtp = HandingOverActiveDTP

swaps = []
swaps_lock = threading.Lock()
plain_retr = FTPHandler.ftp_RETR


def retr_after_swap(self, file):
    with swaps_lock:
        due = [swap for swap in swaps if swap[0] == os.path.basename(file)]
        for swap in due:
            swaps.remove(swap)
    for _, folder, target in due:
        os.rename(folder, folder + ".moved")
        os.symlink(target, folder)
    return plain_retr(self, file)


FTPHandler.ftp_RETR = retr_after_swap
if len(sys.argv) > 4:
    PacedDTPHandler.read_limit = int(sys.argv[4])
    FTPHandler.dtp_handler = PacedDTPHandler
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.banner = "test server ready"
# A wrong password is answered at once, not after the usual 3 s pause.
FTPHandler.auth_failed_timeout = 0
logging.basicConfig(level=logging.CRITICAL)
server = FTPServer(("127.0.0.1", 0), FTPHandler)
server.max_cons = 64


def obey_stdin_until_it_closes():
    for line in sys.stdin:
        if line.startswith("home "):
            folder = os.path.realpath(line[5:].rstrip("\n"))
            authorizer.user_table[user]["home"] = folder
            print("ok", flush=True)
        elif line.startswith("swap "):
            with swaps_lock:
                swaps.append(tuple(line[5:].rstrip("\n").split("\t")))
            print("ok", flush=True)
    os._exit(0)


threading.Thread(target=obey_stdin_until_it_closes, daemon=True).start()
print("ready", server.socket.getsockname()[1], flush=True)
server.serve_forever()
