// The DAC's port sequences: index, three data accesses, 6 bits kept, auto-increment.
#include "pc/vga/dac.h"

#include <gtest/gtest.h>

#include "pc/bios/io_ports.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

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

// The state port 3C7h and the write index port 3C8h, read after each step of
// a sequence: which index was set last, and where the next data write goes.
TEST(VgaDac, TheStateAndWriteIndexPortsReadAsAVgaGivesThem) {
  struct Step {
    const char* name;
    std::uint16_t port;
    std::uint8_t value;
    std::uint8_t state;        // 3C7h read afterwards
    std::uint8_t write_index;  // 3C8h read afterwards
  };
  static constexpr Step STEPS[] = {
      {"a write index", DAC_WRITE_INDEX_PORT, 10, 0x00, 10},
      {"the first component", DAC_DATA_PORT, 1, 0x00, 10},
      {"the second", DAC_DATA_PORT, 2, 0x00, 10},
      {"the third: the next register", DAC_DATA_PORT, 3, 0x00, 11},
      {"a read index", DAC_READ_INDEX_PORT, 10, 0x03, 11},
      {"a data write while reading", DAC_DATA_PORT, 4, 0x03, 11},
      {"the write index past the last register", DAC_WRITE_INDEX_PORT, 255, 0x00, 255},
      {"", DAC_DATA_PORT, 5, 0x00, 255},
      {"", DAC_DATA_PORT, 6, 0x00, 255},
      {"the third: wrapped to 0", DAC_DATA_PORT, 7, 0x00, 0},
  };
  reset_machine_for_test();
  EXPECT_EQ(port_in(DAC_STATE_PORT), 0x00) << "at power-on";
  EXPECT_EQ(port_in(DAC_WRITE_INDEX_PORT), 0) << "at power-on";
  for (const Step& step : STEPS) {
    port_out(step.port, step.value);
    EXPECT_EQ(port_in(DAC_STATE_PORT), step.state) << step.name;
    EXPECT_EQ(port_in(DAC_WRITE_INDEX_PORT), step.write_index) << step.name;
  }
  EXPECT_EQ(machine().dac[10], (Rgb666{1, 2, 3}));
  EXPECT_EQ(machine().dac[255], (Rgb666{5, 6, 7}));
  // Reading the two ports moved nothing: the reads of 3C9h still start at register 10.
  port_out(DAC_READ_INDEX_PORT, 10);
  EXPECT_EQ(port_in(DAC_STATE_PORT), 0x03);
  EXPECT_EQ(port_in(DAC_DATA_PORT), 1);
  EXPECT_EQ(port_in(0x3C6), 0xFF) << "a port not wired reads as an open bus";
}

}  // namespace
}  // namespace pc
