// The network layer's frames: every kind reads back as written, and a frame cut
// short, too long, or beyond a limit is refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/net_frames.h"

namespace {

namespace w = plat::netwire;

// Builds one frame for each of six kinds, with several strings and lists filled exactly to their
// limits. These are the accepting side of the limits, while RefusesFramesBeyondTheLimits goes one
// past them.
std::vector<w::Frame> SampleFrames() {
  std::vector<w::Frame> out;
  w::Frame f;
  f.kind = w::FrameKind::kHello;
  f.version = w::kVersion;
  f.purpose = 1;
  f.instance[3] = 9;
  f.machine = 3;
  f.token = 0x1122334455667788ull;
  out.push_back(f);

  // Starting again from an empty frame keeps fields of the previous kind from carrying over into
  // this one.
  f = {};
  f.kind = w::FrameKind::kWelcome;
  f.machine = 2;
  f.token = 5;
  f.sequence = 41;
  f.origin = 1;
  f.desc.name = std::string(w::kMaxSessionNameBytes, 'n');
  f.desc.maxPlayers = 16;
  f.desc.flags = 4;
  f.nextId = 7;
  f.nextMachine = 3;
  f.machines = {{1, {0, 4000}}, {2, {0x0100007F, 4001}}};
  out.push_back(f);

  f = {};
  f.kind = w::FrameKind::kStateGroup;
  f.id = 4;
  f.name = "*15*";
  f.data = std::vector<std::uint8_t>(w::kMaxDataBytes, 0xEE);
  // The same id 64 times: the reader checks how many members there are, and repeated ids do not
  // make it refuse the frame.
  f.members = std::vector<std::uint32_t>(w::kMaxEntities, 9);
  out.push_back(f);

  f = {};
  f.kind = w::FrameKind::kApply;
  f.sequence = 8;
  f.origin = 2;
  f.request = 3;
  f.change.op = w::ChangeOp::kCreatePlayer;
  f.change.id = 12;
  f.change.other = 2;
  f.change.name = std::string(w::kMaxNameBytes, 'p');
  f.change.data = std::vector<std::uint8_t>(16, 1);
  out.push_back(f);

  f = {};
  f.kind = w::FrameKind::kChange;
  f.request = 1;
  f.change.op = w::ChangeOp::kSetDesc;
  f.change.desc.name = "Renamed";
  out.push_back(f);

  f = {};
  f.kind = w::FrameKind::kMessage;
  f.to = 0;
  f.payload = std::vector<std::uint8_t>(w::kMaxMessageBytes, 0x42);
  out.push_back(f);
  return out;
}

TEST(NetFrames, EveryKindReadsBackAsWrittenAndNoPrefixReads) {
  for (const w::Frame& f : SampleFrames()) {
    const std::vector<std::uint8_t> bytes = w::WriteFrame(f);
    w::Frame back;
    ASSERT_TRUE(w::ReadFrame(bytes.data(), bytes.size(), back)) << int(f.kind);
    // Compares bytes rather than fields: a field that is read back wrongly gives different bytes
    // when the frame is written again.
    EXPECT_EQ(w::WriteFrame(back), bytes) << int(f.kind);
    // A message may end anywhere after its header; every other frame has one length.
    if (f.kind == w::FrameKind::kMessage) continue;
    // Starts at 0, so the empty frame is tried too, and ends one byte short of the whole.
    for (std::size_t n = 0; n < bytes.size(); ++n)
      EXPECT_FALSE(w::ReadFrame(bytes.data(), n, back)) << int(f.kind) << " cut to " << n;
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(w::ReadFrame(longer.data(), longer.size(), back)) << int(f.kind) << " with a byte more";
  }
}

// Frames that are whole but break a limit or name nothing.
TEST(NetFrames, RefusesFramesBeyondTheLimits) {
  // Gives a player frame with nonzero id and machine, because an id of 0 is a refused case of its
  // own below. Each case then changes one thing, so that the refusal has one cause.
  auto withName = [](std::size_t n) {
    w::Frame f;
    f.kind = w::FrameKind::kStatePlayer;
    f.id = 1;
    f.machine = 1;
    f.name = std::string(n, 'x');
    return f;
  };
  struct Case {
    const char* what;
    w::Frame frame;
  };
  std::vector<Case> cases;
  cases.push_back({"a 16-byte player name", withName(w::kMaxNameBytes + 1)});
  w::Frame f = withName(3);
  f.data.assign(w::kMaxDataBytes + 1, 0);
  cases.push_back({"1025 bytes of data", f});
  f = withName(3);
  f.id = 0;
  cases.push_back({"a player id of 0", f});
  f = withName(3);
  // The length is given explicitly. Without it the string would end at the 0 byte and become the
  // ordinary name "a".
  f.name = std::string("a\0b", 3);
  cases.push_back({"a 0 byte inside a name", f});
  f = {};
  f.kind = w::FrameKind::kStateGroup;
  f.id = 2;
  f.members.assign(w::kMaxEntities + 1, 1);
  cases.push_back({"65 members", f});
  f = {};
  f.kind = w::FrameKind::kWelcome;
  f.machine = 2;
  f.origin = 1;
  f.desc.maxPlayers = w::kMaxEntities + 1;
  cases.push_back({"a player limit of 65", f});
  f = {};
  f.kind = w::FrameKind::kApply;
  // The player to add is left at 0 by the reset above, while the group id 4 is filled in.
  f.change.op = w::ChangeOp::kAddToGroup;
  f.change.id = 4;
  cases.push_back({"adding player 0", f});
  f = {};
  f.kind = w::FrameKind::kMessage;
  f.payload.assign(w::kMaxMessageBytes + 1, 0);
  cases.push_back({"a 4097-byte message", f});
  f = {};
  f.kind = w::FrameKind::kHello;
  f.purpose = 2;
  cases.push_back({"a hello of purpose 2", f});
  for (const Case& c : cases) {
    // The writer is handed the bad frame as it is; the refusal is expected from ReadFrame.
    const std::vector<std::uint8_t> bytes = w::WriteFrame(c.frame);
    w::Frame back;
    EXPECT_FALSE(w::ReadFrame(bytes.data(), bytes.size(), back)) << c.what;
  }
  // Byte runs that did not come from WriteFrame. The first is empty, and an empty vector's data()
  // may be null, so the reader has to cope with a null pointer and size 0.
  const std::vector<std::vector<std::uint8_t>> raw = {
      {}, {0}, {12}, {0xFF}, {7, 1, 0, 0, 0, 0}, {7, 1, 0, 0, 0, 12}, {9, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 99}};
  for (const auto& bytes : raw) {
    w::Frame back;
    EXPECT_FALSE(w::ReadFrame(bytes.data(), bytes.size(), back)) << bytes.size() << " raw bytes";
  }
}

}  // namespace
