// One keystroke into the raw part 3 box, handled whole: normalising, the
// nested numeric box, validation, both decodings and the faces drawn into
// the diagram's image. The screen paint is not part of it (it only gets
// scheduled). Against it, the same keystroke into a plain QLineEdit.

#include "app/mainwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Replaces the character at `index` alternately by `a` and `b`, so every
// keystroke changes the text (and, for the raw box, the faces).
void TypeAlternating(benchmark::State &state, QLineEdit *edit, int index, char a, char b)
{
    bool first = true;
    for (auto _ : state) {
        edit->setSelection(index, 1);
        QTest::keyClick(edit, first ? a : b);
        first = !first;
    }
}

void PlainLineEdit(benchmark::State &state)
{
    QLineEdit edit;
    edit.setMaxLength(11);
    edit.setText(u"V EBANDT 4A"_s);
    TypeAlternating(state, &edit, 2, 'e', 'b');
}

void RawPart3Box(benchmark::State &state)
{
    veltrasat::MainWindow window;
    QLineEdit *raw = window.MessageEdit(4);
    QTest::keyClicks(raw, u"V EBANDT 4A"_s);
    TypeAlternating(state, raw, 2, 'e', 'b');
    if (window.MessageEdit(5)->text().size() != 11)
        state.SkipWithError("the numeric box was not filled");
}

} // namespace

BENCHMARK(PlainLineEdit)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(RawPart3Box)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
