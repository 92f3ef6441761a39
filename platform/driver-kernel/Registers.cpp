// Register access for drivers and the simulated register file: VGA
// sequencer, graphics controller, CRTC, attribute controller (with its
// index/data flip-flop reset by reading 0x3DA, whose bit 3 toggles on every
// read), the DAC (and its extended palette, the cursor's colours), the misc
// output, write-one-to-clear interrupt identity bits, plain little-endian
// registers elsewhere; and the PCI bus manager.
#include "SimPrivate.h"

#include <string.h>

namespace simkernel {

namespace {

// Finds which simulated register file a driver's address falls in and replays the access there
// byte by byte, so that index ports, the DAC and the attribute flip-flop change state as each byte
// arrives. An address in no register file is read or written as ordinary memory. The PCI module's
// port functions enter the same byte path through the first register file, so ports and mapped
// registers share one state. Callers must write an index port before its data port, since the
// selected index stays in the RegFile between calls.
const uint32 kVgaFirst = 0x3C0;
const uint32 kVgaLast = 0x3DF;
const uint32 kIdentity = 0x20A4;  // interrupt identity, write one to clear
const size_t kLogLimit = 1 << 20;

uint8 vga_read_byte(RegFile* r, uint32 o) {
  switch (o) {
    case 0x3C0:
      return r->attrIndex;
    case 0x3C1:
      return r->attr[r->attrIndex & 0x1F];
    case 0x3C4:
      return r->seqIndex;
    case 0x3C5:
      return r->seq[r->seqIndex];
    case 0x3C6:
      return r->pixelMask;
    case 0x3C8:
      return r->dacIndex;
    case 0x3CC:
      return r->misc;
    case 0x3CE:
      return r->gcrIndex;
    case 0x3CF:
      return r->gcr[r->gcrIndex];
    case 0x3D4:
      return r->crtcIndex;
    case 0x3D5:
      return r->crtc[r->crtcIndex];
    case 0x3DA:
      // Status starts at 0, so the first read gives 0x08 and the second 0x00; a loop waiting for
      // either level ends within two reads.
      r->status ^= 0x08;
      r->attrData = false;
      return r->status;
    default:
      return r->mem[o];
  }
}

void vga_write_byte(RegFile* r, uint32 o, uint8 v) {
  switch (o) {
    // The flip-flop decides what the byte means: from the index state, 0x05 and then 0x77 store
    // 0x77 in attr[5]. The mask keeps the index inside the 32 entries.
    case 0x3C0:
      if (r->attrData) {
        r->attr[r->attrIndex & 0x1F] = v;
      } else {
        r->attrIndex = v & 0x1F;
      }
      r->attrData = !r->attrData;
      return;
    case 0x3C2:
      r->misc = v;
      return;
    case 0x3C4:
      r->seqIndex = v;
      return;
    case 0x3C5:
      r->seq[r->seqIndex] = v;
      return;
    case 0x3C6:
      r->pixelMask = v;
      return;
    case 0x3C8:
      r->dacIndex = v;
      // A new index drops a half-written colour, so the next byte is red again.
      r->dacComponent = 0;
      return;
    case 0x3C9: {
      // Bit 8 of the pixel pipe's configuration (0x70008) sends the DAC's
      // writes to the extended palette, which holds the cursor's colours.
      uint8(*palette)[3] = (r->mem[0x70009] & 1) != 0 ? r->extendedPalette : r->palette;
      palette[r->dacIndex][r->dacComponent] = v;
      // dacIndex is 8 bits wide, so after entry 255 it wraps to entry 0 and cannot leave the
      // palette.
      if (++r->dacComponent == 3) {
        r->dacComponent = 0;
        r->dacIndex++;
      }
      return;
    }
    case 0x3CE:
      r->gcrIndex = v;
      return;
    case 0x3CF:
      r->gcr[r->gcrIndex] = v;
      return;
    case 0x3D4:
      r->crtcIndex = v;
      return;
    case 0x3D5:
      r->crtc[r->crtcIndex] = v;
      return;
    default:
      r->mem[o] = v;
      return;
  }
}

}  // namespace

// Writes *offset only on a match, so callers must test the result for NULL before they use it.
RegFile* regfile_at(const volatile void* address, uint32* offset) {
  const uint8* p = const_cast<const uint8*>(static_cast<const volatile uint8*>(address));
  for (RegFile* r : machine().regfiles) {
    if (p >= r->mem && p < r->mem + r->size) {
      *offset = static_cast<uint32>(p - r->mem);
      return r;
    }
  }
  return NULL;
}

uint32 vga_read(RegFile* r, uint32 offset, int size) {
  // For a file of 0x80000 bytes a 4-byte read at 0x7FFFC is the last to pass; at 0x7FFFD it reads
  // all ones with no port touched.
  if (offset + static_cast<uint32>(size) > r->size) return 0xFFFFFFFF;
  uint32 value = 0;
  for (int i = 0; i < size; i++) {
    uint32 o = offset + static_cast<uint32>(i);
    uint8 b = (o >= kVgaFirst && o <= kVgaLast) ? vga_read_byte(r, o) : r->mem[o];
    value |= uint32(b) << (8 * i);
  }
  return value;
}

void vga_write(RegFile* r, uint32 offset, int size, uint32 value) {
  if (offset + static_cast<uint32>(size) > r->size) return;
  if (r->logging) {
    // The log keeps the most recent writes only.
    if (r->log.size() >= kLogLimit) r->log.erase(r->log.begin(), r->log.begin() + kLogLimit / 2);
    // Logged before it is applied, as one entry with the full value, so a write-one-to-clear
    // register shows what was written and not what remained.
    r->log.push_back(SimWrite{offset, static_cast<uint8>(size), value});
  }
  // Low byte first is what lets a 16-bit write set index and data: 0xA511 at 0x3D4 selects CRTC
  // register 0x11, then stores 0xA5 in it.
  for (int i = 0; i < size; i++) {
    uint32 o = offset + static_cast<uint32>(i);
    uint8 b = static_cast<uint8>(value >> (8 * i));
    if (o >= kVgaFirst && o <= kVgaLast) {
      vga_write_byte(r, o, b);
    } else if (o >= kIdentity && o < kIdentity + 2) {
      // Each one bit written clears that bit: 0x00C1 held and 0x0080 written leaves 0x0041.
      r->mem[o] &= static_cast<uint8>(~b);
    } else {
      r->mem[o] = b;
    }
  }
}

namespace {

template <class T>
T plain_read(const volatile void* base, uint32 offset) {
  return *reinterpret_cast<const volatile T*>(static_cast<const volatile uint8*>(base) + offset);
}

template <class T>
void plain_write(volatile void* base, uint32 offset, T value) {
  *reinterpret_cast<volatile T*>(static_cast<volatile uint8*>(base) + offset) = value;
}

template <class T>
T reg_read(const volatile void* base, uint32 offset) {
  uint32 at;
  RegFile* r = regfile_at(static_cast<const volatile uint8*>(base) + offset, &at);
  if (r == NULL) return plain_read<T>(base, offset);
  return static_cast<T>(vga_read(r, at, sizeof(T)));
}

template <class T>
void reg_write(volatile void* base, uint32 offset, T value) {
  uint32 at;
  RegFile* r = regfile_at(static_cast<volatile uint8*>(base) + offset, &at);
  if (r == NULL) {
    plain_write<T>(base, offset, value);
  } else {
    vga_write(r, at, sizeof(T), value);
  }
}

// The PCI bus manager over the simulated bus.

RegFile* io_file() {
  // The port number serves as the offset in the first register file; a machine without graphics
  // controllers has no ports.
  Machine& m = machine();
  return m.regfiles.empty() ? NULL : m.regfiles[0];
}

uint8 pci_read_io_8(int port) {
  RegFile* r = io_file();
  if (r == NULL || port < 0 || port > 0xFFFF) return 0xFF;
  return static_cast<uint8>(vga_read(r, static_cast<uint32>(port), 1));
}

void pci_write_io_8(int port, uint8 value) {
  RegFile* r = io_file();
  if (r != NULL && port >= 0 && port <= 0xFFFF) vga_write(r, static_cast<uint32>(port), 1, value);
}

status_t pci_get_nth(long index, pci_info* info) {
  Machine& m = machine();
  if (index < 0 || index >= static_cast<long>(m.pci.size())) return B_ERROR;
  *info = m.pci[static_cast<size_t>(index)].info;
  return B_OK;
}

// The pointer leads into the machine's vector, so it must not be kept across a sim_reset.
SimPciDevice* find_pci(uchar bus, uchar device, uchar function) {
  for (SimPciDevice& d : machine().pci) {
    if (d.info.bus == bus && d.info.device == device && d.info.function == function) return &d;
  }
  return NULL;
}

// The sum is taken in unsigned, where it cannot wrap at 256: 0xFC with size 4 gives 256 and
// passes, 0xFE gives 258 and is refused.
bool config_range_ok(uchar offset, uchar size) {
  return (size == 1 || size == 2 || size == 4) && unsigned(offset) + size <= 256;
}

uint32 pci_read_config(uchar bus, uchar device, uchar function, uchar offset, uchar size) {
  SimPciDevice* d = find_pci(bus, device, function);
  if (d == NULL || !config_range_ok(offset, size)) return 0xFFFFFFFF;
  uint32 v = 0;
  for (int i = 0; i < size; i++) v |= uint32(d->config[offset + i]) << (8 * i);
  return v;
}

void pci_write_config(uchar bus, uchar device, uchar function, uchar offset, uchar size,
                      uint32 value) {
  SimPciDevice* d = find_pci(bus, device, function);
  if (d == NULL || !config_range_ok(offset, size)) return;
  // Only the byte array changes; the pci_info record that pci_get_nth returns keeps its values.
  for (int i = 0; i < size; i++) d->config[offset + i] = static_cast<uint8>(value >> (8 * i));
}

}  // namespace

// The entries follow the field order of pci_module_info. Its module_info comes first, so a pointer
// to that header can be cast back to the whole table.
pci_module_info gPciModule = {{B_PCI_MODULE_NAME, 0, NULL},
                              pci_read_io_8,
                              pci_write_io_8,
                              pci_get_nth,
                              pci_read_config,
                              pci_write_config};

}  // namespace simkernel

using simkernel::reg_read;
using simkernel::reg_write;

uint8 read_reg8(const volatile void* base, uint32 offset) { return reg_read<uint8>(base, offset); }
uint16 read_reg16(const volatile void* base, uint32 offset) {
  return reg_read<uint16>(base, offset);
}
uint32 read_reg32(const volatile void* base, uint32 offset) {
  return reg_read<uint32>(base, offset);
}
void write_reg8(volatile void* base, uint32 offset, uint8 value) {
  reg_write<uint8>(base, offset, value);
}
void write_reg16(volatile void* base, uint32 offset, uint16 value) {
  reg_write<uint16>(base, offset, value);
}
void write_reg32(volatile void* base, uint32 offset, uint32 value) {
  reg_write<uint32>(base, offset, value);
}
