// Fuzz target: the file library reading a file of any bytes. The first byte
// picks the byte order, the next ones a sequence of reads; the rest is the
// file. No crash, no leak, no byte read that the file does not hold.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "zksfile.h"
#include "zksrst.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 9) return 0;
  char path[] = "/tmp/zksfile_fuzz.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (write(fd, data + 9, size - 9) != (ssize_t)(size - 9)) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);
  scriptMachineDef *m = zkScriptNewMachine(0);
  uint32_t name = zksStrNewFromStr(m, path);
  uint32_t f = data[0] & 1 ? zksReadFileBinaryNew(m, name, data[0] & 2) : zksReadFileTextNew(m, name);
  for (int i = 1; i < 9; i++) {
    for (int repeat = 0; repeat < 1 + (data[i] >> 4); repeat++) {
      switch (data[i] & 7) {
        case 0: zksStrFree(m, zksReadFileGetLine(m, f)); break;
        case 1: zksReadFileGetByte(m, f); break;
        case 2: zksReadFileGetWord(m, f); break;
        case 3: zksReadFileGetDWord(m, f); break;
        case 4: zksReadFileGetFloat(m, f); break;
        case 5: zksReadFileIsEof(m, f); break;
        case 6: zksReadFileGetLine(m, f); break;
        default:
          if (data[i] & 8) zksReadFileClose(m, f);
          break;
      }
    }
  }
  zkScriptFreeMachine(m);
  unlink(path);
  return 0;
}
