// The device-driver interface: the hook table a driver gives for each
// published name, and the API version it exports.
#pragma once

#include "KernelExport.h"

// Describes the calls a driver answers for a device. The open hook passes a cookie back through
// its last argument, and the other hooks take that cookie first, so per-open state can travel with
// it instead of in globals.
#define B_CUR_DRIVER_API_VERSION 2

typedef status_t (*device_open_hook)(const char* name, uint32 flags, void** cookie);
typedef status_t (*device_close_hook)(void* cookie);
typedef status_t (*device_free_hook)(void* cookie);
typedef status_t (*device_control_hook)(void* cookie, uint32 op, void* data, size_t len);
typedef status_t (*device_io_hook)(void* cookie, off_t position, void* data, size_t* numBytes);
typedef status_t (*device_select_hook)(void* cookie, uint8 event, uint32 ref, void* sync);
typedef status_t (*device_deselect_hook)(void* cookie, uint8 event, void* sync);
typedef status_t (*device_scatter_gather_hook)(void* cookie, off_t position, void* vec,
                                               size_t count, size_t* numBytes);

// Field order matters to positional initialisers: read and write share one hook type, so swapping
// them would still compile.
typedef struct {
  device_open_hook open;
  device_close_hook close;
  device_free_hook free;
  device_control_hook control;
  device_io_hook read;
  device_io_hook write;
  device_select_hook select;
  device_deselect_hook deselect;
  device_scatter_gather_hook readv;
  device_scatter_gather_hook writev;
} device_hooks;
