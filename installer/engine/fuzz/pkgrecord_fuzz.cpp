// Fuzzes the record walker: headers, skipping and binary records through
// the zlib codec over arbitrary bytes.
#include "PackData.h"
#include "fuzzsupport.h"

#include <vector>

// Reads records one after another until a header does not read or a body gives a negative status.
// Each branch has to consume its record's body, because the next header is read from wherever the
// stream then stands; strings go into 16 bytes, whatever their length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetAlertSink(SilentSink);
  std::vector<char> bytes(data, data + size);
  MMallocIO in(bytes.data(), (uint32)bytes.size());
  PackData pack;
  ZlCodec zlib;
  zlib.SetErrorHook(doError);
  pack.SetCurrentCodec(&zlib);
  record_header header;
  while (pack.ReadRecordHeader(&in, &header) == 0) {
    int32 status;
    if (header.type == kBinaryRecord) {
      MMallocIO out;
      status = pack.ReadBin(&out, &in, 0, nullptr, 1 << 20);
    } else if (header.type == kStringRecord) {
      char text[16];
      status = pack.ReadString(&in, text, sizeof(text));
    } else {
      status = pack.SkipData(&in, &header);
    }
    if (status < 0) break;
  }
  return 0;
}
