#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the sequence search listens for: the marks of a text, the grammar of
// the beacon's transmissions and each character's shape on the search's
// clock. Used by the beacon decoder only.
namespace veltrasat::cw {

constexpr int StepsPerUnit = 4; // the sequence search's clock, steps a unit

// The call sign, in the letters of the Morse tables.
const std::string &CallSignLetters();

// Every character a path may hold, and every rival it is weighed against.
constexpr std::string_view AnyCharacter = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";

struct Mark
{
    double start; // units from the start of the character
    double end;
};

// The marks of a text in units from its start: letters three units apart,
// or `letterGap`, words seven, or four more than the letter gap.
std::vector<Mark> Marks(std::string_view text, double letterGap = 3);

// The digit a character stands for: itself, or the digit of its cut letter.
char DigitOf(char c);

// The grammar of the transmissions: the call sign, then parts in any order,
// then after a pause or a word gap the call sign again.
enum class Gap : std::uint8_t { Letter, Word, Pause };

struct Node
{
    std::string allowed;
    std::vector<std::pair<int, Gap>> predecessors;
    int part;  // 0 .. 3
    int field; // 0 for the head, 1 and 2 for the fields
    bool accepting;
};

std::vector<Node> Grammar();

// What the beacon may send in each node's place: its characters, and in the
// place of a part's letter, any part's.
std::vector<std::string> SendableAt(const std::vector<Node> &grammar);

// A character's marks on the sequence clock, for one stretch of its speed.
struct Shape
{
    std::vector<std::pair<int, int>> marks; // steps from its start
    int length = 0;
};

constexpr std::array<double, 3> Stretches{0.9, 1.0, 1.1};
constexpr size_t Unstretched = 1;
static_assert(Stretches[Unstretched] == 1.0);

// Its marks `heavier` steps longer each, as heavy keying sends them, the
// gaps after them as much shorter.
Shape MakeShape(char c, double stretch, int heavier = 0);

} // namespace veltrasat::cw
