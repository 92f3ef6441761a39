// The PCI bus manager module "bus_managers/pci/v1": device information,
// configuration space and I/O ports. Over the simulated bus of
// SimMachine.h; configuration accesses outside the 256-byte space, or of
// a size other than 1, 2 or 4, read as all ones and write nothing.
#pragma once

#include "KernelExport.h"

#define B_PCI_MODULE_NAME "bus_managers/pci/v1"

typedef struct pci_info {
  uint16 vendor_id;
  uint16 device_id;
  uint8 bus;
  uint8 device;
  uint8 function;
  uint8 revision;
  uint8 class_api;
  uint8 class_sub;
  uint8 class_base;
  uint8 header_type;
  union {
    struct {
      uint32 base_registers[6];      // as the processor sees them
      uint32 base_registers_pci[6];  // as the bus sees them
      uint32 base_register_sizes[6];
      uint8 interrupt_line;
      uint8 interrupt_pin;
    } h0;
  } u;
} pci_info;

typedef struct pci_module_info {
  module_info binfo;
  uint8 (*read_io_8)(int port);
  void (*write_io_8)(int port, uint8 value);
  // B_OK and the record for index 0, 1, …; an error past the last device.
  status_t (*get_nth_pci_info)(long index, pci_info* info);
  uint32 (*read_pci_config)(uchar bus, uchar device, uchar function, uchar offset, uchar size);
  void (*write_pci_config)(uchar bus, uchar device, uchar function, uchar offset, uchar size,
                           uint32 value);
} pci_module_info;
