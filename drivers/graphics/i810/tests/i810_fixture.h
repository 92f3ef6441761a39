// A loaded driver on a fresh simulated machine, for the driver's tests:
// init_driver on set-up, uninit_driver (after freeing any open handle) on
// tear-down, with helpers that play the accelerant.
#pragma once

#include <SimMachine.h>

#include "i810.h"

#include <gtest/gtest.h>

#include <string>

class DriverTest : public ::testing::Test {
 protected:
  // The machine for the test; call before start().
  simkernel::SimOptions options;
  void* cookie = nullptr;

  DriverTest() {
    options.haveSettings = true;
    options.settings = "gfxmemsize 4M\n";
  }

  void start() {
    simkernel::sim_reset(options);
    ASSERT_EQ(init_driver(), B_OK);
  }

  // Starts the machine and opens the first published device.
  void open() {
    start();
    ASSERT_EQ(graphics_device_hooks.open(publish_devices()[0], 0, &cookie), B_OK);
  }

  void TearDown() override {
    if (cookie != nullptr) graphics_device_hooks.free(cookie);
    cookie = nullptr;
    if (gdd != nullptr) uninit_driver();
    simkernel::sim_take_output();
  }

  devinfo* device() { return static_cast<devinfo*>(cookie); }
  gfx_card_info* info() { return device()->di_gfxcardinfo; }
  gfx_card_ctl* ctl() { return device()->di_gfxcardctl; }

  status_t control(uint32 code, void* buffer) {
    return graphics_device_hooks.control(cookie, code, buffer, 0);
  }

  // The listed mode of a base timing and colour space.
  display_mode listed(int timing, uint32 space) {
    display_mode target = mode_list[timing], low = mode_list[timing], high = mode_list[timing];
    target.space = low.space = high.space = space;
    low.timing.pixel_clock -= mode_list[timing].timing.pixel_clock / 32;
    high.timing.pixel_clock += mode_list[timing].timing.pixel_clock / 32;
    propose_video_mode(device(), &target, &low, &high);
    return target;
  }
};
