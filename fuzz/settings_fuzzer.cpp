// libFuzzer target for the machine's settings: any bytes as the value of
// every setting, and as a key script played into the keyboard buffer by a
// program that polls. Nothing may crash, hang or read out of bounds; a
// script that parses must play to its end or stop at a gate.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "pc/bios/keyboard.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace {

std::string FuzzValue;

std::optional<std::string> every_setting_is_the_input(const char*) {
  return FuzzValue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzValue.assign(reinterpret_cast<const char*>(data), size);
  std::string error;
  (void)pc::read_settings(every_setting_is_the_input, error);

  auto script = pc::parse_key_script(FuzzValue, error);
  if (!script) return 0;
  pc::reset_machine_for_test();
  pc::Settings settings;
  settings.clock = pc::ClockChoice::virtual_clock;
  pc::install_settings(settings);
  pc::key_feeder_start(*script);
  // A few hundred polls and pauses' worth of clock: gates open, keys arrive.
  for (int poll = 0; poll < 300 && pc::key_feeder_pending(); ++poll) {
    pc::machine().clock_us += 50000;
    (void)pc::bios_key_waiting();
    pc::machine().break_pending = false;
  }
  return 0;
}
