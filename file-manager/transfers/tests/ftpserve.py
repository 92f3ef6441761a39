# Serves one folder over FTP on 127.0.0.1 for the FTP client's tests and
# benchmarks: user and password from the arguments, a free port, "ready
# <port>" on standard output once it listens; it ends when its standard
# input closes.
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password = sys.argv[1:4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.banner = "test server ready"
# A wrong password is answered at once, not after the usual 3 s pause.
FTPHandler.auth_failed_timeout = 0
logging.basicConfig(level=logging.CRITICAL)
server = FTPServer(("127.0.0.1", 0), FTPHandler)
server.max_cons = 64


def stop_when_stdin_closes():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
print("ready", server.socket.getsockname()[1], flush=True)
server.serve_forever()
