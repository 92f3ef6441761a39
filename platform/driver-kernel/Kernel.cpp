// The kernel services of KernelExport.h over the simulated machine: debug
// output, atomics, semaphore owners, areas and fake physical memory,
// interrupt handlers, debugger commands, modules, driver settings, checked
// copies, system information and the frame-buffer pool module.
#include "KernelExport.h"

#include "SimPrivate.h"
#include "genpool_module.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

#include <string>

using simkernel::Machine;
using simkernel::machine;
using simkernel::SimArea;

namespace {

// Answers driver calls from one shared Machine record, whose options also make chosen calls fail.
// create_area gives memory a made-up physical address, get_memory_map reports such addresses page
// by page, and map_physical_memory turns an address back into a pointer to the same bytes. The
// tables of areas, pools, interrupt handlers and debugger commands are changed here under the
// machine's mutex. Modules, settings handles and pool infos are counted, so each get, load or
// allocation needs its matching release for the counts to balance.
void capture(const char* format, va_list args) {
  char buffer[1024];
  // Text beyond 1023 characters is cut off; vsnprintf still ends the buffer with a zero.
  vsnprintf(buffer, sizeof buffer, format, args);
  Machine& m = machine();
  // Output has a lock of its own, so printing does not wait for a thread that holds the machine's
  // main mutex.
  std::lock_guard<std::mutex> lock(m.outputMutex);
  m.output += buffer;
  if (m.options.echo) fputs(buffer, stderr);
}

}  // namespace

void dprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  capture(format, args);
  va_end(args);
}

void kprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  capture(format, args);
  va_end(args);
}

int32 atomic_add(vint32* value, int32 addValue) {
  return __atomic_fetch_add(value, addValue, __ATOMIC_SEQ_CST);
}
int32 atomic_or(vint32* value, int32 orValue) {
  return __atomic_fetch_or(value, orValue, __ATOMIC_SEQ_CST);
}
int32 atomic_and(vint32* value, int32 andValue) {
  return __atomic_fetch_and(value, andValue, __ATOMIC_SEQ_CST);
}

status_t set_sem_owner(sem_id sem, team_id team) {
  int32 count;
  // The count itself is discarded; the call serves to prove that the semaphore exists. An unknown
  // semaphore is therefore reported before a bad team.
  if (get_sem_count(sem, &count) != B_OK) return B_BAD_SEM_ID;
  if (team <= 0) return B_BAD_VALUE;
  Machine& m = machine();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.owners[sem] = team;
  return B_OK;
}

team_id current_team(void) { return machine().options.team; }

// Areas and physical memory.

namespace {

// Rounds up to whole pages: 5000 becomes 9095 with the low 12 bits cleared, which is 8192. Exact
// multiples and 0 stay as they are.
size_t page_round(size_t size) { return (size + B_PAGE_SIZE - 1) & ~size_t(B_PAGE_SIZE - 1); }

// The caller must hold the machine's mutex, since the id counter and the table are changed here
// without locking.
area_id add_area(Machine& m, SimArea area) {
  area_id id = m.nextArea++;
  m.areas[id] = area;
  return id;
}

// Physical page i of an area (non-contiguous areas get their pages in
// reverse address order, so that callers must follow the memory map).
phys_addr_t page_physical(const SimArea& a, size_t page) {
  // With three pages and base P, a non-contiguous area has page 0 at P + 8192, page 1 at P + 4096
  // and page 2 at P.
  size_t pages = a.size / B_PAGE_SIZE;
  if (a.contiguous) return a.physical + static_cast<phys_addr_t>(page * B_PAGE_SIZE);
  return a.physical + static_cast<phys_addr_t>((pages - 1 - page) * B_PAGE_SIZE);
}

}  // namespace

// An area the machine's options refuse, as a kernel out of memory would.
static bool refused_area(const char* name) {
  // Matches the end of the name, so an ending of "regs" refuses both "regs" and "card regs". An
  // empty option refuses nothing.
  const std::string& ending = machine().options.failArea;
  const size_t length = strlen(name);
  return !ending.empty() && length >= ending.size() &&
         ending.compare(0, std::string::npos, name + length - ending.size()) == 0;
}

area_id create_area(const char* name, void** address, uint32 spec, size_t size, uint32 lock,
                    uint32 protection) {
  (void)protection;
  (void)spec;
  // The size must already be a multiple of the page size, up to 1 GiB; it is refused rather than
  // rounded, unlike in map_physical_memory.
  if (name == NULL || address == NULL || size == 0 || size % B_PAGE_SIZE != 0 || size > 0x40000000)
    return B_BAD_VALUE;
  if (refused_area(name)) return B_NO_MEMORY;
  uint8* memory = simkernel::guarded_alloc(size);
  if (memory == NULL) return B_NO_MEMORY;
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  SimArea area;
  area.name = name;
  area.address = memory;
  area.size = size;
  area.owns = true;
  // Only this lock value gives ascending physical pages, and only such areas can later be reached
  // through map_physical_memory.
  area.contiguous = lock == B_CONTIGUOUS;
  area.physical = m.nextPhysical;
  // Skips one extra page, so an 8192-byte area moves the next base by 12288. Neighbouring areas
  // thus never touch physically, and a range running past one does not slide into the next.
  m.nextPhysical += static_cast<phys_addr_t>(size + B_PAGE_SIZE);
  *address = memory;
  return add_area(m, area);
}

status_t delete_area(area_id id) {
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  auto it = m.areas.find(id);
  if (it == m.areas.end()) return B_BAD_VALUE;
  // Memory belongs to the area that allocated it. A mapping merely points into an aperture or
  // another area, so deleting it must drop the entry without freeing those bytes.
  if (it->second.owns) simkernel::guarded_free(it->second.address, it->second.size);
  m.areas.erase(it);
  return B_OK;
}

area_id find_area(const char* name) {
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  for (const auto& entry : m.areas) {
    if (entry.second.name == name) return entry.first;
  }
  return B_NAME_NOT_FOUND;
}

area_id map_physical_memory(const char* name, phys_addr_t physical, size_t size, uint32 spec,
                            uint32 protection, void** virtualAddress) {
  (void)protection;
  if (name == NULL || virtualAddress == NULL || size == 0) return B_BAD_VALUE;
  Machine& m = machine();
  // Lets a driver's fallback be exercised: the write-combining request fails while the same call
  // without the flag can still succeed.
  if ((spec & B_MTR_WC) != 0 && m.options.failWriteCombining) return B_BAD_VALUE;
  if (refused_area(name)) return B_NO_MEMORY;
  std::lock_guard<std::mutex> guard(m.mutex);
  uint8* target = NULL;
  // Device apertures.
  for (const simkernel::SimPciDevice& d : m.pci) {
    if (d.graphics < 0) continue;
    const uint32 fb = d.info.u.h0.base_registers_pci[0];
    const uint32 regs = d.info.u.h0.base_registers_pci[1];
    // The lower bound is tested first because the subtraction is unsigned and would wrap for an
    // address below the base. Offset plus size must then fit: offset 0x1000 with size 0x1000 needs
    // an aperture of at least 0x2000 bytes.
    if (physical >= fb && physical - fb + size <= d.info.u.h0.base_register_sizes[0]) {
      uint8*& aperture = m.apertures[d.graphics];
      // The frame buffer is allocated on first use and kept per graphics device, so later mappings
      // see the same bytes.
      if (aperture == NULL) aperture = simkernel::guarded_alloc(d.info.u.h0.base_register_sizes[0]);
      if (aperture == NULL) return B_NO_MEMORY;
      target = aperture + (physical - fb);
    } else if (physical >= regs && physical - regs + size <= d.info.u.h0.base_register_sizes[1]) {
      // Points straight into the device's register file instead of a copy, so the mapped address
      // still lies inside that register aperture.
      target = m.regfiles[static_cast<size_t>(d.graphics)]->mem + (physical - regs);
    }
  }
  // Pages of a contiguous area.
  for (const auto& entry : m.areas) {
    const SimArea& a = entry.second;
    // A device aperture found above takes precedence. Requiring ownership skips earlier mappings,
    // which are aliases of memory held elsewhere.
    if (target == NULL && a.owns && a.contiguous && physical >= a.physical &&
        physical - a.physical + size <= a.size)
      target = a.address + (physical - a.physical);
  }
  if (target == NULL) return B_BAD_ADDRESS;
  SimArea area;
  area.name = name;
  area.address = target;
  area.size = page_round(size);
  area.physical = physical;
  area.contiguous = true;
  *virtualAddress = target;
  return add_area(m, area);
}

status_t get_memory_map(const void* address, size_t size, physical_entry* table, int32 count) {
  if (table == NULL || count <= 0) return B_BAD_VALUE;
  const uint8* p = static_cast<const uint8*>(address);
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  for (const auto& entry : m.areas) {
    const SimArea& a = entry.second;
    // The whole range must lie in one owning area. A pointer obtained by mapping a contiguous area
    // is still found, through the area that owns the bytes.
    if (!a.owns || p < a.address || p + size > a.address + a.size) continue;
    size_t first = static_cast<size_t>(p - a.address) / B_PAGE_SIZE;
    // The last byte decides the last page: offset 4000 with size 200 ends at byte 4199, so pages 0
    // and 1 are both reported.
    size_t last = (static_cast<size_t>(p - a.address) + size - 1) / B_PAGE_SIZE;
    int32 n = 0;
    for (size_t page = first; page <= last; page++) {
      phys_addr_t phys = page_physical(a, page);
      // Physically adjacent pages grow the previous entry, so three pages of a contiguous area
      // give one entry of 12288 bytes. This comes before the table-full check because merging
      // needs no new entry.
      if (n > 0 && table[n - 1].address + table[n - 1].size == phys) {
        table[n - 1].size += B_PAGE_SIZE;
        continue;
      }
      if (n == count) return B_BAD_VALUE;
      // Entries describe whole pages; a caller starting in mid-page must add its own offset within
      // the page to the first address.
      table[n].address = phys;
      table[n].size = B_PAGE_SIZE;
      n++;
    }
    if (n < count) table[n] = physical_entry{0, 0};
    return B_OK;
  }
  return B_BAD_VALUE;
}

void clear_caches(void* address, size_t size, uint32 flags) {
  (void)address;
  (void)size;
  (void)flags;
}

namespace {

// The same checked copy through a pipe, where the process-memory interface
// is not permitted: write() and read() fail with EFAULT on a bad buffer.
status_t pipe_copy(void* to, const void* from, size_t size) {
  int fds[2];
  if (pipe(fds) != 0) return B_BAD_ADDRESS;
  status_t result = B_OK;
  const char* source = static_cast<const char*>(from);
  char* target = static_cast<char*>(to);
  for (size_t done = 0; done < size && result == B_OK;) {
    // One thread both fills and drains the pipe, so each chunk must fit in it or write() would
    // block with nobody reading. A copy of 10000 bytes goes as 4096, 4096 and 1808.
    size_t chunk = size - done < 4096 ? size - done : 4096;
    if (write(fds[1], source + done, chunk) != static_cast<ssize_t>(chunk) ||
        read(fds[0], target + done, chunk) != static_cast<ssize_t>(chunk))
      result = B_BAD_ADDRESS;
    done += chunk;
  }
  // Reached on failure too, so both descriptors are closed on either path. Chunks copied before
  // the failure remain in the target.
  close(fds[0]);
  close(fds[1]);
  return result;
}

}  // namespace

status_t user_memcpy(void* to, const void* from, size_t size) {
  // An empty copy succeeds before the pointers are looked at, so NULL is accepted with size 0.
  if (size == 0) return B_OK;
  if (to == NULL || from == NULL) return B_BAD_ADDRESS;
  // The kernel reads its own memory through the process-memory interface,
  // which fails with EFAULT instead of faulting on a bad address.
  struct iovec local = {to, size};
  struct iovec remote = {const_cast<void*>(from), size};
  ssize_t done = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  // These two errors mean the interface is unavailable, not that an address is bad, so the copy is
  // retried another way.
  if (done < 0 && (errno == EPERM || errno == ENOSYS)) return pipe_copy(to, from, size);
  // The call may stop early at an unreadable page and return a smaller count, which has to be
  // treated as failure.
  if (done != static_cast<ssize_t>(size)) return B_BAD_ADDRESS;
  return B_OK;
}

// Interrupts.

status_t install_io_interrupt_handler(int32 line, interrupt_handler handler, void* data,
                                      uint32 flags) {
  (void)flags;
  Machine& m = machine();
  if (handler == NULL || m.options.failInterruptInstall) return B_ERROR;
  std::lock_guard<std::mutex> guard(m.mutex);
  // Duplicates are kept, so a handler installed twice must be removed twice.
  m.handlers.push_back(simkernel::SimHandler{line, handler, data});
  return B_OK;
}

status_t remove_io_interrupt_handler(int32 line, interrupt_handler handler, void* data) {
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  for (auto it = m.handlers.begin(); it != m.handlers.end(); ++it) {
    // Line, handler and data must all match, which lets devices sharing a line and a handler
    // function be told apart by their data.
    if (it->line == line && it->handler == handler && it->data == data) {
      m.handlers.erase(it);
      return B_OK;
    }
  }
  return B_BAD_VALUE;
}

// Debugger commands.

int add_debugger_command(const char* name, debugger_command_hook hook, const char* help) {
  if (name == NULL || hook == NULL) return B_BAD_VALUE;
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  // Adding an existing name replaces its hook and help text.
  m.commands[name] = simkernel::SimCommand{hook, help ? help : ""};
  return B_OK;
}

int remove_debugger_command(const char* name, debugger_command_hook hook) {
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  auto it = m.commands.find(name ? name : "");
  // The hook must match as well, so a driver cannot remove a command that another has since
  // replaced.
  if (it == m.commands.end() || it->second.hook != hook) return B_NAME_NOT_FOUND;
  m.commands.erase(it);
  return B_OK;
}

// Parsing stops at the first character that does not fit, so "12xyz" gives 12; NULL or text
// without a number gives 0.
uint64 parse_expression(const char* text) { return text ? strtoull(text, NULL, 0) : 0; }

// The frame-buffer pool module.

namespace {

genpool_pool_info* pool_alloc_info(void) {
  // Zeroed memory leaves pi_Size at 0, which pool_create refuses until the caller sets it.
  void* info = calloc(1, sizeof(genpool_pool_info));
  if (info != NULL) machine().poolInfos++;
  return static_cast<genpool_pool_info*>(info);
}

void pool_free_info(genpool_pool_info* info) {
  if (info != NULL) machine().poolInfos--;
  free(info);
}

status_t pool_create(genpool_pool_info* info, uint32 maxAllocs, uint32 flags) {
  (void)flags;
  if (info == NULL || info->pi_Size == 0 || maxAllocs == 0) return B_BAD_VALUE;
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  uint32 id = m.nextPool++;
  // The size is copied, so the pool does not depend on the info record afterwards; only the id
  // written back links them.
  m.pools[id] = simkernel::SimPool{info->pi_Size, maxAllocs, {}};
  info->pi_PoolID = id;
  return B_OK;
}

status_t pool_delete(uint32 id) {
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  // Blocks still allocated go with the pool, without being freed one by one.
  return m.pools.erase(id) ? B_OK : B_BAD_VALUE;
}

// First fit over a block list kept sorted by offset. With alignment 256, a 1024-byte pool and one
// block at 0 of size 100, a request for 300 fails before that block, moves to 100, rounds up to
// 256 and fits, since 556 is within 1024.
status_t pool_alloc(genpool_mem_spec* spec) {
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  auto it = m.pools.find(spec->ms_PoolID);
  if (it == m.pools.end() || spec->ms_MR_Size == 0) return B_BAD_VALUE;
  simkernel::SimPool& pool = it->second;
  if (pool.blocks.size() >= pool.maxAllocs) return B_NO_MEMORY;
  // The flags act as an alignment mask: 255 asks for multiples of 256, and 0 for no alignment.
  // Working in 64 bits keeps the sums below from wrapping.
  const uint64 align = uint64(spec->ms_AllocFlags) + 1;
  uint64 at = 0;
  size_t slot = 0;
  for (; slot <= pool.blocks.size(); slot++) {
    at = (at + align - 1) / align * align;
    uint64 end = slot < pool.blocks.size() ? pool.blocks[slot].offset : pool.size;
    if (at + spec->ms_MR_Size <= end) break;
    if (slot < pool.blocks.size()) at = uint64(pool.blocks[slot].offset) + pool.blocks[slot].size;
  }
  // The loop passes the last slot only when the space after the final block was too small as well.
  if (slot > pool.blocks.size()) return B_NO_MEMORY;
  spec->ms_MR_Offset = static_cast<uint32>(at);
  // Inserting at the slot found keeps the list sorted, which the search for gaps relies on.
  pool.blocks.insert(pool.blocks.begin() + static_cast<long>(slot),
                     simkernel::SimBlock{static_cast<uint32>(at), spec->ms_MR_Size});
  return B_OK;
}

status_t pool_free(genpool_mem_spec* spec) {
  Machine& m = machine();
  std::lock_guard<std::mutex> guard(m.mutex);
  auto it = m.pools.find(spec->ms_PoolID);
  if (it == m.pools.end()) return B_BAD_VALUE;
  for (auto b = it->second.blocks.begin(); b != it->second.blocks.end(); ++b) {
    // The offset alone identifies a block. Free space is never stored, so removing the entry is
    // enough to join the gaps around it.
    if (b->offset == spec->ms_MR_Offset) {
      it->second.blocks.erase(b);
      return B_OK;
    }
  }
  return B_BAD_VALUE;
}

// Initialised by position, so the entries must follow the member order of genpool_module.
genpool_module gPoolModule = {{B_GENPOOL_MODULE_NAME, 0, NULL},
                              pool_alloc_info,
                              pool_free_info,
                              pool_create,
                              pool_delete,
                              pool_alloc,
                              pool_free};

}  // namespace

namespace simkernel {
extern pci_module_info gPciModule;
}

status_t get_module(const char* name, module_info** info) {
  if (name == NULL || info == NULL) return B_BAD_VALUE;
  module_info* found = NULL;
  if (strcmp(name, B_PCI_MODULE_NAME) == 0) found = &simkernel::gPciModule.binfo;
  if (strcmp(name, B_GENPOOL_MODULE_NAME) == 0) found = &gPoolModule.gpm_ModuleInfo;
  // The option can hide a module that exists, and a refused request leaves the held count alone.
  if (found == NULL || machine().options.missingModule == name) return B_NAME_NOT_FOUND;
  machine().modulesHeld++;
  *info = found;
  return B_OK;
}

status_t put_module(const char* name) {
  if (name == NULL) return B_BAD_VALUE;
  // The name is not checked against the modules obtained, so call this once for each successful
  // get_module.
  machine().modulesHeld--;
  return B_OK;
}

// Driver settings: the handle holds a copy of the settings text and the
// last value looked up.

namespace {

struct Settings {
  std::string text;
  std::string value;
};

}  // namespace

void* load_driver_settings(const char* driverName) {
  Machine& m = machine();
  // The driver name does not select a text: any name gets the same settings. A NULL result can go
  // straight to get_driver_parameter, which then answers unknownValue.
  if (driverName == NULL || !m.options.haveSettings) return NULL;
  m.settingsHeld++;
  return new Settings{m.options.settings, std::string()};
}

status_t unload_driver_settings(void* handle) {
  if (handle == NULL) return B_BAD_VALUE;
  machine().settingsHeld--;
  delete static_cast<Settings*>(handle);
  return B_OK;
}

const char* get_driver_parameter(void* handle, const char* key, const char* unknownValue,
                                 const char* noArgValue) {
  if (handle == NULL || key == NULL) return unknownValue;
  Settings* settings = static_cast<Settings*>(handle);
  const std::string& text = settings->text;
  const std::string name(key);
  size_t line = 0;
  while (line < text.size()) {
    size_t end = text.find('\n', line);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(line, end - line);
    line = end + 1;
    // Cuts off a comment; with no '#' find returns npos and the whole line stays.
    l = l.substr(0, l.find('#'));
    size_t k = l.find_first_not_of(" \t");
    if (k == std::string::npos) continue;
    size_t kEnd = l.find_first_of(" \t", k);
    // Compares the whole first word, so "mode" does not match a line starting with "mode2". The
    // first matching line wins.
    if (l.compare(k, kEnd == std::string::npos ? std::string::npos : kEnd - k, name) != 0) continue;
    size_t v = kEnd == std::string::npos ? std::string::npos : l.find_first_not_of(" \t", kEnd);
    if (v == std::string::npos) return noArgValue;
    // Keeps only the first word: in "mode 1024 fast" v is 5 and the next blank is at 9, giving
    // "1024". The returned pointer lasts until another lookup finds a value or the handle is
    // unloaded.
    settings->value = l.substr(v, l.find_first_of(" \t", v) - v);
    return settings->value.c_str();
  }
  return unknownValue;
}

namespace {

// The simulated machine's description: one processor and its memory.
status_t simulated_system_info(system_info* info) {
  info->cpu_count = 1;
  info->max_pages = machine().options.maxPages;
  info->used_pages = 0;
  return B_OK;
}

// Any program with the driver kernel linked in runs the simulation.
[[maybe_unused]] const bool gSimulatedSystemInfo =
    (platform::set_system_info_source(simulated_system_info), true);

}  // namespace
