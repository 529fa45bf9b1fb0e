// The automaton's rows: the random starting row, generations 1 and 2, the
// outer neighbours, the all-zero row, and every sum of the rule.
#include <gtest/gtest.h>

#include <string>

#include "automaton/automaton.h"
#include "automaton/pseudo_random.h"

namespace {

// A row as its digits, in groups of ten as the listings give them.
std::string digits(const CellRow& row) {
  std::string text;
  for (int k = 1; k <= CELLS; ++k) {
    if (k > 1 && k % 10 == 1) text += ' ';
    text += static_cast<char>('0' + row.cell(k));
  }
  return text;
}

// A row as it is printed.
std::string printed(const CellRow& row) {
  std::string text;
  for (int k = 1; k <= CELLS; ++k) text += " +#"[row.cell(k)];
  return text;
}

const std::string STARTING_ROW =
    "0020020011 0102002120 2220001020 1020221220 0010102122 1021212020 0212112210 222200221";
const std::string GENERATION_1 =
    "0000000000 0010001112 2120200101 0102211120 2000011111 1111211200 0112221111 211200210";
const std::string GENERATION_2 =
    "0222222222 2000200121 1112000000 0012121212 0022001111 1112222102 0021112112 222100110";

// The program's own start: seed 0, both rows zero, then the starting row.
void start() {
  RandomSeed = 0;
  CurrentRow = {};
  NextRow = {};
  fill_starting_row();
}

// One turn of the display loop without the printing.
void step() {
  next_generation();
  CurrentRow = NextRow;
}

TEST(StartingRow, IsTheFirstSeventyNineResultsFromSeedZero) {
  start();
  EXPECT_EQ(digits(CurrentRow), STARTING_ROW);
  int count[3] = {};
  for (int k = 1; k <= CELLS; ++k) ++count[CurrentRow.cell(k)];
  EXPECT_EQ(count[0], 30);
  EXPECT_EQ(count[1], 18);
  EXPECT_EQ(count[2], 31);
}

TEST(Generations, FirstIsTwelveSpacesThenAPlus) {
  start();
  next_generation();
  EXPECT_EQ(digits(NextRow), GENERATION_1);
  EXPECT_EQ(printed(NextRow).substr(0, 13), "            +");
}

TEST(Generations, SecondIsASpaceThenTenHashes) {
  start();
  step();
  next_generation();
  EXPECT_EQ(digits(NextRow), GENERATION_2);
  EXPECT_EQ(printed(NextRow).substr(0, 12), " " + std::string(10, '#') + " ");
}

TEST(Generations, FirstAndLastColumnsAreAlwaysSpaces) {
  start();
  for (int generation = 1; generation <= 1000; ++generation) {
    step();
    ASSERT_EQ(CurrentRow.cell(1), 0) << generation;
    ASSERT_EQ(CurrentRow.cell(CELLS), 0) << generation;
  }
}

TEST(OuterNeighbours, StartingRowLendsCellsOneAndSeventyNineToTheFirstGeneration) {
  // Cells 1 and 79 of the starting row are 0 and 1; with 2 and 0 instead,
  // generation 1 differs in cells 2 and 78, whose sums they are part of.
  start();
  ASSERT_EQ(CurrentRow.cell(1), 0);
  ASSERT_EQ(CurrentRow.cell(CELLS), 1);
  next_generation();
  const CellRow with_random_ends = NextRow;

  start();
  CurrentRow.cell(1) = 2;
  CurrentRow.cell(CELLS) = 0;
  next_generation();
  const int sum_2 = 2 + CurrentRow.cell(2) + CurrentRow.cell(3);
  const int sum_78 = CurrentRow.cell(77) + CurrentRow.cell(78) + 0;
  const int rule[7] = {2, 0, 0, 1, 2, 1, 1};
  EXPECT_EQ(NextRow.cell(2), rule[sum_2]);
  EXPECT_EQ(NextRow.cell(78), rule[sum_78]);
  EXPECT_NE(NextRow.cell(2), with_random_ends.cell(2));
  EXPECT_NE(NextRow.cell(78), with_random_ends.cell(78));
  for (int k = 3; k <= 77; ++k) EXPECT_EQ(NextRow.cell(k), with_random_ends.cell(k)) << k;
}

TEST(OuterNeighbours, AreZeroFromTheSecondGenerationOn) {
  start();
  step();
  EXPECT_EQ(CurrentRow.cell(1), 0);
  EXPECT_EQ(CurrentRow.cell(CELLS), 0);
}

TEST(NextGeneration, LeavesCellsOneAndSeventyNineOfTheNextRowAlone) {
  start();
  NextRow.cell(1) = 1;
  NextRow.cell(CELLS) = 2;
  next_generation();
  EXPECT_EQ(NextRow.cell(1), 1);
  EXPECT_EQ(NextRow.cell(CELLS), 2);
}

TEST(NextGeneration, AllZeroRowAndItsSuccessor) {
  CurrentRow = {};
  NextRow = {};
  next_generation();
  EXPECT_EQ(printed(NextRow), " " + std::string(77, '#') + " ");
  CurrentRow = NextRow;
  next_generation();
  EXPECT_EQ(printed(NextRow), " #" + std::string(75, '+') + "# ");
}

TEST(NextGeneration, NewStateDependsOnTheSumAlone) {
  // Every way of making each sum s from three states gives the state for s.
  const int rule[7] = {2, 0, 0, 1, 2, 1, 1};
  for (int left = 0; left < 3; ++left) {
    for (int middle = 0; middle < 3; ++middle) {
      for (int right = 0; right < 3; ++right) {
        CurrentRow = {};
        CurrentRow.cell(39) = static_cast<std::int16_t>(left);
        CurrentRow.cell(40) = static_cast<std::int16_t>(middle);
        CurrentRow.cell(41) = static_cast<std::int16_t>(right);
        next_generation();
        EXPECT_EQ(NextRow.cell(40), rule[left + middle + right]) << left << middle << right;
      }
    }
  }
}

}  // namespace
