// The DAC's port sequences: index, three data accesses, 6 bits kept, auto-increment.
#include "pc/vga/dac.h"

#include <gtest/gtest.h>

#include "pc/bios/io_ports.h"
#include "pc/host/run_state.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

TEST(VgaDac, WritesKeepSixBitsAndMoveToTheNextRegister) {
  reset_machine_for_test();
  port_out(DAC_WRITE_INDEX_PORT, 255);
  for (std::uint8_t value : {0xFF, 0x40, 0x3F, 1, 2, 3}) port_out(DAC_DATA_PORT, value);
  EXPECT_EQ(machine().dac[255], (Rgb666{63, 0, 63}));
  EXPECT_EQ(machine().dac[0], (Rgb666{1, 2, 3}));  // the index wraps past 255
}

TEST(VgaDac, AllSixtyFourLevelsReadBackAsWritten) {
  reset_machine_for_test();
  for (int level = 0; level < 64; ++level) {
    port_out(DAC_WRITE_INDEX_PORT, static_cast<std::uint8_t>(level));
    for (int component = 0; component < 3; ++component)
      port_out(DAC_DATA_PORT, static_cast<std::uint8_t>(level));
  }
  port_out(DAC_READ_INDEX_PORT, 0);
  for (int level = 0; level < 64; ++level) {
    for (int component = 0; component < 3; ++component) ASSERT_EQ(port_in(DAC_DATA_PORT), level);
  }
}

TEST(VgaDac, AnIndexWriteRestartsTheComponentSequence) {
  reset_machine_for_test();
  machine().dac[7] = {10, 20, 30};
  port_out(DAC_READ_INDEX_PORT, 7);
  EXPECT_EQ(port_in(DAC_DATA_PORT), 10);
  port_out(DAC_READ_INDEX_PORT, 7);
  EXPECT_EQ(port_in(DAC_DATA_PORT), 10);
  EXPECT_EQ(port_in(DAC_DATA_PORT), 20);
  port_out(DAC_WRITE_INDEX_PORT, 7);
  port_out(DAC_DATA_PORT, 1);
  port_out(DAC_WRITE_INDEX_PORT, 8);  // the half-written register 7 is abandoned
  EXPECT_EQ(machine().dac[7], (Rgb666{10, 20, 30}));
}

}  // namespace
}  // namespace pc
