// The automaton display.
#pragma once

[[noreturn]] void run_automaton();
void next_generation();
void draw_generation();
