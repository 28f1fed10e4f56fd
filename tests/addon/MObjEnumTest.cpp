#include "addon/MObjEnum.h"

#include "tests/addon/FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// What a command holds before a conversion writes into it: values no conversion produces, so a
// field that is written and one that is left alone can be told apart.
constexpr double kOldX = -111.5;
constexpr double kOldY = -222.5;
constexpr double kOldBulge = -333.5;
constexpr uint8_t kOldByte = 0xA5;

TComplexCommand OldComplexCommand() {
  TComplexCommand cmd;
  cmd.Kind = ckLineTo;
  cmd.Point = DPoint(kOldX, kOldY);
  cmd.Bulge = kOldBulge;
  return cmd;
}

TR7ContourCommand HostCommand(int32_t kind) {
  TR7ContourCommand cmd;
  std::memset(&cmd, kOldByte, sizeof cmd);
  cmd.Kind = kind;
  return cmd;
}

struct HostToOwnCase {
  const char* Name;
  TR7ContourCommand Src;
  TCommandKind Kind;
  // Absent: the field must keep the old value.
  std::optional<TDPoint> Point;
  std::optional<double> Bulge;
};

TEST(ContourBridge, HostCommandsBecomeOwnCommandsByTheKindTable) {
  TR7ContourCommand move = HostCommand(R7CmdMoveTo);
  move.SetPoint(TR7Point{1, 2});
  TR7ContourCommand line = HostCommand(R7CmdLineTo);
  line.SetPoint(TR7Point{3, 4});
  TR7ContourCommand arc = HostCommand(R7CmdArcTo);
  arc.SetPoint(TR7Point{5, 6});
  arc.SetBulge(0.5);
  TR7ContourCommand arcClose = HostCommand(R7CmdArcClose);
  arcClose.SetCloseBulge(-1);

  const HostToOwnCase cases[] = {
      {"move to", move, ckMoveTo, DPoint(1, 2), std::nullopt},
      {"line to", line, ckLineTo, DPoint(3, 4), std::nullopt},
      {"arc to", arc, ckArcTo, DPoint(5, 6), 0.5},
      {"close by a line", HostCommand(R7CmdClose), ckCloseBy, std::nullopt, std::nullopt},
      // The bulge of a closing arc sits over the point's X, at offset 4.
      {"close by an arc", arcClose, ckArcCloseBy, std::nullopt, -1.0},
      {"none", HostCommand(R7CmdNone), ckNone, std::nullopt, std::nullopt},
  };
  for (const HostToOwnCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComplexCommand dst = OldComplexCommand();
    R7CommandToComplexCommand(c.Src, dst);
    EXPECT_EQ(dst.Kind, c.Kind);
    const TDPoint point = c.Point.value_or(DPoint(kOldX, kOldY));
    EXPECT_EQ(dst.Point.X, point.X);
    EXPECT_EQ(dst.Point.Y, point.Y);
    EXPECT_EQ(dst.Bulge, c.Bulge.value_or(kOldBulge));
  }
}

TEST(ContourBridge, UnknownHostKindWritesNothing) {
  for (int32_t kind : {-1, 6, 0x7FFFFFFF}) {
    SCOPED_TRACE(kind);
    TComplexCommand dst = OldComplexCommand();
    R7CommandToComplexCommand(HostCommand(kind), dst);
    EXPECT_EQ(dst.Kind, ckLineTo);
    EXPECT_EQ(dst.Point.X, kOldX);
    EXPECT_EQ(dst.Point.Y, kOldY);
    EXPECT_EQ(dst.Bulge, kOldBulge);
  }
}

struct OwnToHostCase {
  TCommandKind Kind;
  int32_t HostKind;
  // Byte ranges of the host record that the conversion writes after the kind.
  bool WritesPoint;
  bool WritesArcBulge;   // offset 20
  bool WritesCloseBulge; // offset 4
};

TEST(ContourBridge, OwnCommandsBecomeHostCommandsByTheKindTable) {
  const OwnToHostCase cases[] = {
      {ckMoveTo, 1, true, false, false},     {ckLineTo, 2, true, false, false},
      {ckArcTo, 3, true, true, false},       {ckCloseBy, 4, false, false, false},
      {ckArcCloseBy, 5, false, false, true}, {ckNone, 0, false, false, false},
  };
  for (const OwnToHostCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    TComplexCommand src;
    src.Kind = c.Kind;
    src.Point = DPoint(7.25, -8.5);
    src.Bulge = 0.75;
    TR7ContourCommand dst = HostCommand(99);
    ComplexCommandToR7Command(src, dst);

    EXPECT_EQ(dst.Kind, c.HostKind);
    uint8_t bytes[sizeof dst];
    std::memcpy(bytes, &dst, sizeof dst);
    double at4, at12, at20;
    std::memcpy(&at4, bytes + 4, 8);
    std::memcpy(&at12, bytes + 12, 8);
    std::memcpy(&at20, bytes + 20, 8);
    if (c.WritesPoint) {
      EXPECT_EQ(at4, 7.25);
      EXPECT_EQ(at12, -8.5);
    } else if (c.WritesCloseBulge) {
      EXPECT_EQ(at4, 0.75);
    }
    if (c.WritesArcBulge) {
      EXPECT_EQ(at20, 0.75);
    }
    // Every byte that the kind does not carry keeps what it held.
    for (int i = 4; i < 28; ++i) {
      const bool written = (c.WritesPoint && i < 20) || (c.WritesCloseBulge && i < 12) ||
                           (c.WritesArcBulge && i >= 20);
      if (!written) {
        EXPECT_EQ(bytes[i], kOldByte) << "offset " << i;
      }
    }
  }
}

TEST(ContourBridge, PointsAreCopiedBothWays) {
  TDPoint own;
  R7PointToDPoint(TR7Point{-0.0, 1e300}, own);
  EXPECT_TRUE(std::signbit(own.X));
  EXPECT_EQ(own.Y, 1e300);
  TR7Point host{9, 9};
  DPointToR7Point(DPoint(std::nextafter(1.0, 2.0), -5), host);
  EXPECT_EQ(host.X, std::nextafter(1.0, 2.0));
  EXPECT_EQ(host.Y, -5);
}

// The substitute host refuses kinds outside its six, so this contour is a fake.
TEST(ContourBridge, UnknownHostKindInAContourBecomesNoneAndKeepsTheIndexes) {
  fake::TFakeContour host;
  TR7ContourCommand cmd = HostCommand(R7CmdMoveTo);
  cmd.SetPoint(TR7Point{1, 2});
  host.Commands.push_back(cmd);
  host.Commands.push_back(HostCommand(9));
  cmd = HostCommand(R7CmdLineTo);
  cmd.SetPoint(TR7Point{3, 4});
  host.Commands.push_back(cmd);

  TContour contour;
  R7ContourToContour(TR7Contour(&host), contour);
  ASSERT_EQ(contour.Count(), 3);
  TComplexCommand got;
  contour.GetCommand(0, got);
  EXPECT_EQ(got.Kind, ckMoveTo);
  // Not a second move to (1, 2): the command in the host's position 1 carries nothing.
  contour.GetCommand(1, got);
  EXPECT_EQ(got.Kind, ckNone);
  contour.GetCommand(2, got);
  EXPECT_EQ(got.Kind, ckLineTo);
  EXPECT_EQ(got.Point.X, 3);
  EXPECT_EQ(got.Point.Y, 4);
  EXPECT_EQ(host.Refs, 0);
}

} // namespace
