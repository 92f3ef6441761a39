// The kernel services a device driver calls: debug output, atomics,
// semaphore owners, areas and physical memory, interrupt handlers,
// debugger commands, modules, driver settings, checked copies, register
// access and system information. Here they run in user space over the
// simulated machine of SimMachine.h; nothing touches real hardware.
//
// Failure behaviour: every call returns a platform status (or a negative
// id) and never aborts; memory handed out by areas is mmap'ed with
// inaccessible guard pages on both sides, so a driver that writes past an
// area faults at once instead of corrupting its neighbours.
#pragma once

#include <OS.h>
#include <SupportDefs.h>
// system_info and get_system_info: the platform's, answered by the
// simulated machine while the driver kernel is linked in.
#include <SystemInfo.h>

#include <stdarg.h>
#include <stdio.h>

// The C library has a dprintf of its own (to a file descriptor); the
// kernel's takes the name in every file that includes this header, which
// therefore includes stdio.h first.
#define dprintf kernel_dprintf

#define B_PAGE_SIZE 4096

// Address specifications of create_area and map_physical_memory.
enum {
  B_ANY_ADDRESS = 0,
  B_EXACT_ADDRESS = 1,
  B_BASE_ADDRESS = 2,
  B_CLONE_ADDRESS = 3,
  B_ANY_KERNEL_ADDRESS = 4,
  B_ANY_KERNEL_BLOCK_ADDRESS = 5
};
// Asks for a write-combining mapping (ORed into the address kind).
#define B_MTR_WC 0x20000000

// Locking of an area's pages.
enum { B_NO_LOCK = 0, B_LAZY_LOCK = 1, B_FULL_LOCK = 2, B_CONTIGUOUS = 3, B_LOMEM = 4 };

// Protection.
enum { B_READ_AREA = 1, B_WRITE_AREA = 2 };

// Results of an interrupt handler.
enum { B_UNHANDLED_INTERRUPT = 0, B_HANDLED_INTERRUPT = 1, B_INVOKE_SCHEDULER = 2 };

#define B_SYSTEM_TEAM 2

typedef uint32 phys_addr_t;

typedef struct {
  phys_addr_t address;
  uint32 size;
} physical_entry;

typedef int32 (*interrupt_handler)(void* data);
typedef int (*debugger_command_hook)(int argc, char** argv);

typedef struct module_info {
  const char* name;
  uint32 flags;
  status_t (*std_ops)(int32 op, ...);
} module_info;

#ifdef __cplusplus
extern "C" {
#endif

// Debug output: captured by the simulation (SimMachine.h) and, when asked,
// echoed to standard error. kprintf is the debugger's print function.
void dprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sequentially consistent atomics; each returns the previous value.
int32 atomic_add(vint32* value, int32 addValue);
int32 atomic_or(vint32* value, int32 orValue);
int32 atomic_and(vint32* value, int32 andValue);

// Hands a semaphore to a team (recorded; B_BAD_SEM_ID for an unknown one).
status_t set_sem_owner(sem_id sem, team_id team);
// The team of the calling thread.
team_id current_team(void);

// Areas. create_area fills *address and returns the id (> 0) or an error.
area_id create_area(const char* name, void** address, uint32 spec, size_t size, uint32 lock,
                    uint32 protection);
status_t delete_area(area_id area);
area_id find_area(const char* name);
// Maps physical memory (a device aperture or pages of another area).
area_id map_physical_memory(const char* name, phys_addr_t physical, size_t size, uint32 spec,
                            uint32 protection, void** virtualAddress);
// The physical pages under [address, address + size), in address order,
// at most `count` entries (the rest ends with a zero-sized entry when
// there is room). B_BAD_VALUE for memory that no area holds.
status_t get_memory_map(const void* address, size_t size, physical_entry* table, int32 count);
void clear_caches(void* address, size_t size, uint32 flags);

// Checked copies between caller memory and the driver's own: B_BAD_ADDRESS
// when either side is not readable or writable, nothing half done counted
// as success.
status_t user_memcpy(void* to, const void* from, size_t size);

// Interrupts.
status_t install_io_interrupt_handler(int32 line, interrupt_handler handler, void* data,
                                      uint32 flags);
status_t remove_io_interrupt_handler(int32 line, interrupt_handler handler, void* data);

// Debugger commands.
int add_debugger_command(const char* name, debugger_command_hook hook, const char* help);
int remove_debugger_command(const char* name, debugger_command_hook hook);
// Parses a number in any base (0x…, leading 0 octal, decimal).
uint64 parse_expression(const char* text);

// Modules: B_NAME_NOT_FOUND for an unknown one.
status_t get_module(const char* name, module_info** info);
status_t put_module(const char* name);

// Driver settings ("key value" lines, '#' comments).
void* load_driver_settings(const char* driverName);
status_t unload_driver_settings(void* handle);
// The value of `key`; `unknownValue` when the key is absent, `noArgValue`
// when it is given without a value.
const char* get_driver_parameter(void* handle, const char* key, const char* unknownValue,
                                 const char* noArgValue);

// Register access. An address inside a simulated register aperture goes
// to the device model (VGA state machines, write-one-to-clear registers,
// write log); any other address is plain memory.
uint8 read_reg8(const volatile void* base, uint32 offset);
uint16 read_reg16(const volatile void* base, uint32 offset);
uint32 read_reg32(const volatile void* base, uint32 offset);
void write_reg8(volatile void* base, uint32 offset, uint8 value);
void write_reg16(volatile void* base, uint32 offset, uint16 value);
void write_reg32(volatile void* base, uint32 offset, uint32 value);

#ifdef __cplusplus
}
#endif
