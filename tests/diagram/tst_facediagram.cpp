/*
 * Tests which colours the six faces of the diagram get and how they are painted into an image. The
 * pixel tests start from BlankImage, draw through DrawAll, DrawFaces or FacePainter, and then read
 * pixels back with PixelAt or CountPixels or compare two whole images. Both helpers take box
 * coordinates and scale them by the device pixel ratio. Probes and the fills given to DrawAll are
 * matched to FacesInDrawingOrder by index, so a change of that order has to be carried into
 * Probes.
 */
#include "diagram/facegeometry.h"
#include "diagram/facepainter.h"

#include <QImage>
#include <QTest>

#include <array>

using namespace Qt::StringLiterals;
using namespace veltrasat;

// Lets Face be the type of a QTest data column. The macro specialises a Qt template, so it stands
// outside the anonymous namespace.
Q_DECLARE_METATYPE(veltrasat::Face)

namespace {

// OLE colours hold red in the low byte and blue in the third (0x00BBGGRR), the reverse of QRgb,
// hence the conversions through OleToArgb and ArgbToOle. This grey reads the same both ways.
constexpr OleColor BackColor = 0xE0E0E0;
constexpr QSize BoxSize(225, 209);

// A blank picture box image, as the window starts with it.
QImage BlankImage(qreal ratio)
{
    // At ratio 2 this gives 450 x 418 device pixels. With the ratio set on the image, a painter
    // still works in box coordinates of 225 x 209.
    QImage image(BoxSize * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor::fromRgb(OleToArgb(BackColor)));
    return image;
}

// Colour of the box pixel p. On a high-DPI image every device pixel of it
// must agree, or the drawing is not crisp.
OleColor PixelAt(const QImage &image, QPoint p)
{
    // The loops need a whole number of device pixels per box pixel. At ratio 2, box pixel (85,
    // 125) covers device pixels (170, 250) to (171, 251).
    const int ratio = qRound(image.devicePixelRatio());
    const QRgb first = image.pixel(p * ratio);
    for (int dy = 0; dy < ratio; ++dy) {
        for (int dx = 0; dx < ratio; ++dx) {
            const QRgb other = image.pixel(p.x() * ratio + dx, p.y() * ratio + dy);
            if (other != first)
                return 0xFF000000u; // no colour of the diagram
        }
    }
    return ArgbToOle(first);
}

struct Probe
{
    Face face;
    QPoint inside;  // in the fill, away from the label
    QPoint outline; // on an edge that no other face shares
};

// Drawing order, so a face's probes are never painted over by a later face.
constexpr std::array<Probe, 6> Probes{{
    {Face::MinusX, {85, 125}, {60, 150}},
    {Face::PlusX, {120, 40}, {160, 50}},
    {Face::MinusY, {85, 35}, {60, 50}},
    {Face::PlusY, {120, 125}, {160, 150}},
    {Face::MinusZ, {80, 180}, {110, 190}},
    {Face::PlusZ, {80, 20}, {110, 10}},
}};

// Fills of the light level digits 0 .. 5.
constexpr std::array<OleColor, 6> Shades{0x000000, 0x003232, 0x006464,
                                         0x009696, 0x00C8C8, 0x00FAFA};
// The steps of 0x32 (50) in red and green reach 250 at digit 5. One more would pass 255, and
// digits 6 to 9 are expected as full yellow.
constexpr OleColor Yellow = 0x00FFFF;

// Gives fills[i] to the face at position i of FacesInDrawingOrder, so that order must not grow
// beyond the six entries of fills.
void DrawAll(QImage &image, const std::array<OleColor, 6> &fills)
{
    std::vector<DisplayUpdate::FaceFill> faces;
    for (std::size_t i = 0; i < FacesInDrawingOrder.size(); ++i)
        faces.push_back({FacesInDrawingOrder[i], fills[i]});
    DrawFaces(image, faces);
}

// Device pixels of the box area `area` that have the colour `color`.
int CountPixels(const QImage &image, const QRect &area, OleColor color)
{
    const int ratio = qRound(image.devicePixelRatio());
    // Corner and size are scaled, not both corners, because QRect::right() is the last column
    // inside. An area starting at 75 with width 20 ends at 94; at ratio 2 its last device column
    // is 189, not 188.
    const QRect device(area.topLeft() * ratio, area.size() * ratio);
    int count = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x)
            count += ArgbToOle(image.pixel(x, y)) == color ? 1 : 0;
    }
    return count;
}

} // namespace

class TestFaceDiagram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stencilMatchesPainting_data();
    void stencilMatchesPainting();
    void lightLevelColor_data();
    void lightLevelColor();
    void labelColor_data();
    void labelColor();
    void labelsInsideTheirFaces();

    void drawsEveryFace_data();
    void drawsEveryFace();
    void outlineRunsThroughVertices_data();
    void outlineRunsThroughVertices();
    void redrawCoversEarlierLabel_data();
    void redrawCoversEarlierLabel();
    void laterFaceOutlinesSharedEdge();
    void faceNotDrawnKeepsItsDrawing();
};

// The casts give the literals the type of the color column, which QTest checks for each value.
void TestFaceDiagram::lightLevelColor_data()
{
    QTest::addColumn<QString>("digit");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<OleColor>("color");

    QTest::newRow("0 black") << u"0"_s << true << OleColor(0x000000);
    QTest::newRow("1") << u"1"_s << true << OleColor(0x003232);
    QTest::newRow("2") << u"2"_s << true << OleColor(0x006464);
    QTest::newRow("3") << u"3"_s << true << OleColor(0x009696);
    QTest::newRow("4") << u"4"_s << true << OleColor(0x00C8C8);
    QTest::newRow("5") << u"5"_s << true << OleColor(0x00FAFA);
    QTest::newRow("6 yellow") << u"6"_s << true << Yellow;
    QTest::newRow("7 yellow") << u"7"_s << true << Yellow;
    QTest::newRow("8 yellow") << u"8"_s << true << Yellow;
    QTest::newRow("9 yellow") << u"9"_s << true << Yellow;
    // Black is a real colour with the number 0, so the colour in the rows without a number is only
    // a filler that the test does not compare.
    QTest::newRow("letter") << u"x"_s << false << OleColor(0);
    QTest::newRow("cut number letter") << u"A"_s << false << OleColor(0);
    QTest::newRow("blank") << u" "_s << false << OleColor(0);
    QTest::newRow("minus") << u"-"_s << false << OleColor(0);
    QTest::newRow("empty") << QString() << false << OleColor(0);
}

void TestFaceDiagram::lightLevelColor()
{
    QFETCH(QString, digit);
    QFETCH(bool, isNumber);
    QFETCH(OleColor, color);

    const std::optional<OleColor> result = LightLevelColor(digit);
    // A failed QCOMPARE returns from the function, so an optional that is unexpectedly empty is
    // not dereferenced below.
    QCOMPARE(result.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*result, color);
}

// Labels turn from white to black at 0x00C0C0 (49344), compared as one number. The faint blue
// 0x010000 is 65536 and so lies above it, though it looks almost black.
void TestFaceDiagram::labelColor_data()
{
    QTest::addColumn<OleColor>("fill");
    QTest::addColumn<OleColor>("label");

    QTest::newRow("black fill") << OleColor(0x000000) << LabelWhite;
    QTest::newRow("digit 3") << OleColor(0x009696) << LabelWhite;
    QTest::newRow("just below the threshold") << OleColor(0x00C0BF) << LabelWhite;
    QTest::newRow("at the threshold") << OleColor(0x00C0C0) << LabelBlack;
    QTest::newRow("digit 4") << OleColor(0x00C8C8) << LabelBlack;
    QTest::newRow("yellow") << Yellow << LabelBlack;
    // The rule compares the colour number, so any blue counts as light.
    QTest::newRow("faint blue") << OleColor(0x010000) << LabelBlack;
}

void TestFaceDiagram::labelColor()
{
    QFETCH(OleColor, fill);
    QFETCH(OleColor, label);
    QCOMPARE(LabelColor(fill), label);
}

void TestFaceDiagram::labelsInsideTheirFaces()
{
    for (Face face : FacesInDrawingOrder) {
        const FaceGeometry &geometry = GeometryOf(face);
        // containsPoint closes the polygon from the last vertex to the first by itself. Only the
        // label's position is tested, not the extent of its text.
        const QPolygon polygon(QList<QPoint>(geometry.vertices.begin(), geometry.vertices.end()));
        QVERIFY2(polygon.containsPoint(geometry.labelPosition, Qt::OddEvenFill),
                 qPrintable(geometry.label.toString()));
    }
}

void TestFaceDiagram::drawsEveryFace_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("standard screen") << 1.0;
    QTest::newRow("high-DPI screen") << 2.0;
}

// The points outside sit tight against the drawing: columns 59 and 161 are one pixel beyond the
// outlines at 60 and 160, and row 191 is one below the outline at 190. The other points are two
// corners of the box and the gap between the views.
void TestFaceDiagram::drawsEveryFace()
{
    QFETCH(qreal, ratio);
    QImage image = BlankImage(ratio);

    DrawAll(image, Shades);

    for (std::size_t i = 0; i < Probes.size(); ++i) {
        // Outline and label share one colour: white on the first four shades, black on the last
        // two.
        const Probe &probe = Probes[i];
        QCOMPARE(PixelAt(image, probe.inside), Shades[i]);
        QCOMPARE(PixelAt(image, probe.outline), LabelColor(Shades[i]));
    }
    // Around and between the two views the box keeps its back colour.
    for (QPoint outside : {QPoint(0, 0), QPoint(59, 50), QPoint(161, 50), QPoint(110, 100),
                           QPoint(110, 191), QPoint(224, 208)})
        QCOMPARE(PixelAt(image, outside), BackColor);
}

void TestFaceDiagram::outlineRunsThroughVertices_data()
{
    QTest::addColumn<Face>("face");
    QTest::addColumn<qreal>("ratio");
    for (qreal ratio : {1.0, 2.0}) {
        for (Face face : FacesInDrawingOrder) {
            // The ratio in the tag keeps the two rows of a face apart.
            const QString name =
                GeometryOf(face).label.toString() + u" at ratio "_s + QString::number(ratio);
            QTest::newRow(qPrintable(name)) << face << ratio;
        }
    }
}

void TestFaceDiagram::outlineRunsThroughVertices()
{
    QFETCH(Face, face);
    QFETCH(qreal, ratio);
    QImage image = BlankImage(ratio);
    {
        // The block ends the painter's life before the image is read.
        FacePainter painter(image);
        painter.DrawFace(face, Yellow);
    }
    for (QPoint vertex : GeometryOf(face).vertices)
        QCOMPARE(PixelAt(image, vertex), LabelBlack);
}

void TestFaceDiagram::redrawCoversEarlierLabel_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("standard screen") << 1.0;
    QTest::newRow("high-DPI screen") << 2.0;
}

void TestFaceDiagram::redrawCoversEarlierLabel()
{
    QFETCH(qreal, ratio);
    QImage image = BlankImage(ratio);
    // Both edges belong to the face: columns 60 to 110 are 51 and rows 20 to 90 are 71. That makes
    // 3621 pixels, or 14484 at ratio 2, and the three colours counted at the end must add up to
    // it, so a single blended pixel fails the test.
    const QRect face(60, 20, 51, 71); // -Y, bounding box
    const QRect label(75, 50, 20, 14);

    {
        FacePainter painter(image);
        painter.DrawFaceMinusY(*LightLevelColor(u"0"));
    }
    // Makes sure that a white label was there; otherwise finding no white after the redraw would
    // prove nothing.
    QVERIFY(CountPixels(image, label, LabelWhite) > 0);

    {
        FacePainter painter(image);
        painter.DrawFaceMinusY(*LightLevelColor(u"7"));
    }
    // The first fill was black like the new marks, so the counts below cannot tell its remains
    // from them. This probe looks at the fill itself.
    QCOMPARE(PixelAt(image, Probes[2].inside), Yellow);
    QCOMPARE(PixelAt(image, Probes[2].outline), LabelBlack);
    QVERIFY(CountPixels(image, label, LabelBlack) > 0);
    QCOMPARE(CountPixels(image, face, LabelWhite), 0);
    // Nothing but the new fill, its black marks and the untouched box.
    QCOMPARE(CountPixels(image, face, 0x000000) + CountPixels(image, face, Yellow) +
                 CountPixels(image, face, BackColor),
             face.width() * face.height() * int(ratio * ratio));
}

void TestFaceDiagram::laterFaceOutlinesSharedEdge()
{
    QImage image = BlankImage(1.0);
    {
        // -Y spans columns 60 to 110 and +X columns 110 to 160. Both paint column 110, so the
        // later one decides its colour, while column 60 belongs to -Y alone and stays white.
        FacePainter painter(image);
        painter.DrawFaceMinusY(0x000000); // white outline
        painter.DrawFacePlusX(Yellow);    // black outline
    }
    QCOMPARE(PixelAt(image, {110, 60}), LabelBlack);
    QCOMPARE(PixelAt(image, {60, 60}), LabelWhite);
}

void TestFaceDiagram::faceNotDrawnKeepsItsDrawing()
{
    QImage image = BlankImage(1.0);
    DrawAll(image, Shades);

    // A later decoding whose -Z digit was no number.
    std::vector<DisplayUpdate::FaceFill> faces;
    // The second call draws on the same image without clearing it, so the face left out of the
    // list must still show what the first call painted.
    for (Face face : FacesInDrawingOrder) {
        if (face != Face::MinusZ)
            faces.push_back({face, Yellow});
    }
    DrawFaces(image, faces);

    for (std::size_t i = 0; i < Probes.size(); ++i) {
        const bool kept = Probes[i].face == Face::MinusZ;
        QCOMPARE(PixelAt(image, Probes[i].inside), kept ? Shades[i] : Yellow);
    }
    QCOMPARE(PixelAt(image, Probes[4].outline), LabelColor(Shades[4]));
}

void TestFaceDiagram::stencilMatchesPainting_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("standard screen") << 1.0;
    QTest::newRow("high-DPI screen") << 2.0;
}

// Faces drawn through their stencils give exactly the pixels of painting
// them anew, for every face and shade, drawn over each other in turn.
void TestFaceDiagram::stencilMatchesPainting()
{
    QFETCH(qreal, ratio);
    // Neither image is cleared between shades. From the second shade on each face covers an
    // earlier drawing, so a pixel that only one of the two ways repaints shows up as a difference.
    QImage fast = BlankImage(ratio);
    QImage painted = BlankImage(ratio);
    // Digits 0 and 3 give white labels, 4 and 9 black ones, so the change from one label colour to
    // the other is covered too.
    for (QStringView digit : {u"0", u"3", u"4", u"9"}) {
        const OleColor fill = *LightLevelColor(digit);
        for (Face face : FacesInDrawingOrder) {
            FacePainter(fast).DrawFace(face, fill);
            // PaintFace is handed the label colour, while DrawFace gets the fill alone and has to
            // arrive at the same one.
            PaintFace(painted, face, QColor::fromRgb(OleToArgb(fill)),
                      QColor::fromRgb(OleToArgb(LabelColor(fill))));
            QCOMPARE(fast, painted);
        }
    }
}

QTEST_MAIN(TestFaceDiagram)
#include "tst_facediagram.moc"
