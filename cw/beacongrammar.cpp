/*
 * Turns the beacon's message format and Morse timing into tables. Grammar() builds a graph whose
 * nodes name their predecessors by index, and SendableAt() derives a list under the same numbering
 * from it. MakeShape() rounds the unit times that Marks() yields to whole search steps. The call
 * sign's letters take the first nodes, so node 0 begins a transmission, and Reading relies on that
 * when it groups parts.
 */
#include "cw/beacongrammar.h"

#include "cw/morse.h"
#include "decoder/messageentry.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace veltrasat::cw {

const std::string &CallSignLetters()
{
    static const std::string letters = QString::fromUtf16(CallSignText).toStdString();
    return letters;
}

std::vector<Mark> Marks(std::string_view text, double letterGap)
{
    std::vector<Mark> marks;
    double t = 0;
    bool first = true;
    for (char c : text) {
        if (c == ' ') {
            // The next character adds the letter gap, so a space adds only the rest: with a gap of
            // 3, "E E" has its marks at 0 to 1 and 8 to 9, seven units apart.
            t += 4;
            continue;
        }
        if (!first)
            t += letterGap;
        first = false;
        const std::string_view pattern = MorsePattern(c);
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (i > 0)
                t += 1;
            const double length = pattern[i] == '-' ? 3 : 1;
            marks.push_back({t, t + length});
            t += length;
        }
    }
    return marks;
}

char DigitOf(char c)
{
    const QString digit = NormaliseCutNumbers(QString(QLatin1Char(c)));
    return char(digit.front().unicode());
}

std::vector<Node> Grammar()
{
    const std::string octal = "01234567AUVEBT";
    const std::string decimal(FieldAlphabet);
    std::vector<Node> nodes;
    for (size_t i = 0; i < CallSignLetters().size(); ++i) {
        Node node{
            std::string(1, CallSignLetters()[i]), {}, 0, 0, i + 1 == CallSignLetters().size()};
        if (i > 0)
            node.predecessors.push_back({int(i) - 1, Gap::Letter});
        nodes.push_back(node);
    }
    const int callEnd = int(CallSignLetters().size()) - 1;
    const auto add = [&nodes](Node node) {
        nodes.push_back(std::move(node));
        return int(nodes.size()) - 1;
    };
    // A field of `length` characters after `from`, the first of them from
    // `leading`; returns its last node.
    const auto field = [&](int from, int part, int number, const std::string &alphabet, int length,
                           const std::string &leading) {
        int last = add({leading, {{from, Gap::Word}}, part, number, false});
        for (int i = 1; i < length; ++i)
            last = add({alphabet, {{last, Gap::Letter}}, part, number, false});
        return last;
    };
    std::vector<int> heads;
    std::vector<int> ends;

    const int head1 = add({"1A", {}, 1, 0, false});
    const int e1a = add({octal, {{head1, Gap::Word}}, 1, 1, false});
    const int e1b = add({octal, {{e1a, Gap::Letter}}, 1, 1, false});
    // Either field may be one or two characters long, so the second can follow either node of the
    // first, and both its nodes accept. "A U 41" goes through head1, e1a, o1a and o1b.
    const int o1a = add({octal, {{e1a, Gap::Word}, {e1b, Gap::Word}}, 1, 2, true});
    const int o1b = add({octal, {{o1a, Gap::Letter}}, 1, 2, true});
    heads.push_back(head1);
    ends.insert(ends.end(), {o1a, o1b});

    const int head2 = add({"2U", {}, 2, 0, false});
    // Each field is a byte: three octal digits begin with 0 to 3.
    const std::string byteLead = "0123TAUV";
    // The inner call runs first and returns the last node of field 1, from which field 2 then
    // starts.
    const int w2 = field(field(head2, 2, 1, octal, 3, byteLead), 2, 2, octal, 3, byteLead);
    nodes[size_t(w2)].accepting = true;
    heads.push_back(head2);
    ends.push_back(w2);

    const int head3 = add({"3V", {}, 3, 0, false});
    const int t3 = field(field(head3, 3, 1, decimal, 6, decimal), 3, 2, octal, 2, octal);
    nodes[size_t(t3)].accepting = true;
    heads.push_back(head3);
    ends.push_back(t3);

    // Linked only now because a head needs the ends of all parts, its own included: parts may come
    // in any order, repeat or be left out.
    for (int head : heads) {
        nodes[size_t(head)].predecessors.push_back({callEnd, Gap::Word});
        for (int end : ends)
            nodes[size_t(head)].predecessors.push_back({end, Gap::Word});
    }
    // A transmission may follow the one before it after a word gap too: a
    // beacon that repeats without a pause.
    for (const Gap gap : {Gap::Pause, Gap::Word}) {
        nodes[0].predecessors.push_back({callEnd, gap});
        for (int end : ends)
            nodes[0].predecessors.push_back({end, gap});
    }
    return nodes;
}

std::vector<std::string> SendableAt(const std::vector<Node> &grammar)
{
    std::string letters;
    for (const Node &node : grammar) {
        if (node.part != 0 && node.field == 0)
            letters += node.allowed;
    }
    std::vector<std::string> sendable;
    // One entry for each node, in the same order, as callers index both lists by node number. The
    // heads get "1A2U3V"; call sign nodes, being part 0, keep their own letter.
    for (const Node &node : grammar)
        sendable.push_back(node.part != 0 && node.field == 0 ? letters : node.allowed);
    return sendable;
}

Shape MakeShape(char c, double stretch, int heavier)
{
    Shape shape;
    const double scale = StepsPerUnit * stretch;
    for (const Mark &mark : Marks(std::string_view(&c, 1))) {
        // Start and end are rounded from the character's start, so rounding errors do not add up.
        // An A at stretch 0.9 (3.6 steps a unit) has marks 0 to 4 and 7 to 18.
        const int s = int(std::lround(mark.start * scale));
        // Only the end moves with `heavier`, which is what shortens the gap after it; a mark keeps
        // at least one step.
        const int e = std::max(s + 1, int(std::lround(mark.end * scale)) + heavier);
        shape.marks.push_back({s, e});
        shape.length = e;
    }
    return shape;
}

} // namespace veltrasat::cw
