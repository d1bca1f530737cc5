/*
 * Turns session frames and listing datagrams into bytes and back. A frame is a kind byte followed
 * by the fields of that kind, while a datagram starts with a 4-byte magic instead; numbers go low
 * byte first. Writer and Reader hold the shared field encodings, and each write function has a
 * read function that must take the same fields in the same order. The writers check no limits. The
 * readers do, and they accept input only if it is used up exactly.
 */
#include "platform/net/net_frames.h"

#include <cstring>

namespace plat::netwire {
namespace {

// Appends fields to a growing buffer without padding or alignment, so the layout is just the order
// of the calls.
class Writer {
 public:
  void U8(std::uint32_t v) { out_.push_back(std::uint8_t(v)); }
  // U8 keeps only the low 8 bits, so the wider writes are built from shifts: 0x1234 goes out as 34
  // 12.
  void U16(std::uint32_t v) { U8(v); U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v); U16(v >> 16); }
  void U64(std::uint64_t v) { U32(std::uint32_t(v)); U32(std::uint32_t(v >> 32)); }
  void Bytes(const std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
  // The length takes one byte, so a name must be no longer than 255 bytes: "abc" becomes 03 61 62
  // 63.
  void Name(const std::string& s) { U8(std::uint32_t(s.size())); Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
  // A two-byte length comes first, so the block must be no longer than 65535 bytes.
  void Data(const std::vector<std::uint8_t>& d) { U16(std::uint32_t(d.size())); Bytes(d.data(), d.size()); }
  void Guid16(const Guid& g) { Bytes(g.data(), g.size()); }
  void Addr(const Address& a) { U32(a.ipv4); U16(a.port); }
  void Desc(const SessionDesc& d) {
    Guid16(d.instance);
    Guid16(d.application);
    U32(d.flags);
    U32(d.maxPlayers);
    Name(d.name);
  }
  std::vector<std::uint8_t>& out() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

// Every read checks the bytes left; after the first failure all reads fail.
class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), left_(n) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && left_ == 0; }
  std::size_t left() const { return left_; }
  // The one place that moves the read position. On failure `at` is left unset, so callers must
  // test the result before using it.
  bool Take(std::size_t n, const std::uint8_t*& at) {
    if (!ok_ || n > left_) return ok_ = false;
    at = p_;
    p_ += n;
    left_ -= n;
    return true;
  }
  // The number reads give 0 after a failure, so callers can read a run of fields and test ok() or
  // AtEnd() once at the end.
  std::uint32_t U8() {
    const std::uint8_t* at;
    return Take(1, at) ? at[0] : 0;
  }
  std::uint32_t U16() {
    const std::uint8_t* at;
    return Take(2, at) ? std::uint32_t(at[0] | at[1] << 8) : 0;
  }
  std::uint32_t U32() {
    // The low half is read in a statement of its own because C++ does not fix the order in which
    // the two operands of | are evaluated.
    const std::uint32_t lo = U16();
    return lo | U16() << 16;
  }
  std::uint64_t U64() {
    const std::uint64_t lo = U32();
    return lo | std::uint64_t(U32()) << 32;
  }
  void Name(std::string& s, std::size_t limit) {
    const std::size_t n = U8();
    const std::uint8_t* at;
    // Failing before Take makes Take refuse, so an overlong name is never copied and `s` keeps its
    // old value.
    if (n > limit) ok_ = false;
    if (!Take(n, at)) return;
    s.assign(reinterpret_cast<const char*>(at), n);
    // A zero byte inside would make the name look shorter to code that handles it as a C string.
    if (s.find('\0') != std::string::npos) ok_ = false;
  }
  void Data(std::vector<std::uint8_t>& d) {
    const std::size_t n = U16();
    const std::uint8_t* at;
    if (n > kMaxDataBytes) ok_ = false;
    if (Take(n, at)) d.assign(at, at + n);
  }
  void Guid16(Guid& g) {
    const std::uint8_t* at;
    if (Take(g.size(), at)) std::memcpy(g.data(), at, g.size());
  }
  void Addr(Address& a) {
    a.ipv4 = U32();
    a.port = std::uint16_t(U16());
  }
  void Desc(SessionDesc& d) {
    Guid16(d.instance);
    Guid16(d.application);
    d.flags = U32();
    d.maxPlayers = U32();
    Name(d.name, kMaxSessionNameBytes);
    if (d.maxPlayers > kMaxEntities) ok_ = false;
  }
  void Fail() { ok_ = false; }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
  bool ok_ = true;
};

// Writes only the fields the operation uses, so both sides must agree on the set for each one.
// ReadChange mirrors this switch, and a field added here must be added there at the same place.
void WriteChange(Writer& w, const Change& c) {
  w.U8(std::uint32_t(c.op));
  switch (c.op) {
    case ChangeOp::kCreatePlayer:
    case ChangeOp::kCreateGroup:
      w.U32(c.id);
      w.U32(c.other);
      w.Name(c.name);
      w.Data(c.data);
      break;
    case ChangeOp::kDestroyPlayer:
    case ChangeOp::kDestroyGroup:
    case ChangeOp::kRemoveMachine:
      w.U32(c.id);
      break;
    case ChangeOp::kSetName:
      w.U32(c.id);
      w.Name(c.name);
      break;
    case ChangeOp::kSetData:
      w.U32(c.id);
      w.Data(c.data);
      break;
    case ChangeOp::kAddToGroup:
    case ChangeOp::kDeleteFromGroup:
      w.U32(c.id);
      w.U32(c.other);
      break;
    case ChangeOp::kSetDesc:
      w.Desc(c.desc);
      break;
    case ChangeOp::kAddMachine:
      w.U32(c.id);
      w.Addr(c.address);
      w.U64(c.token);
      break;
  }
}

void ReadChange(Reader& r, Change& c) {
  const std::uint32_t op = r.U8();
  // Checked before the cast so that the switch sees no number outside the range. This relies on
  // kRemoveMachine having the highest value of the operations.
  if (op < 1 || op > std::uint32_t(ChangeOp::kRemoveMachine)) return r.Fail();
  c.op = ChangeOp(op);
  switch (c.op) {
    case ChangeOp::kCreatePlayer:
    case ChangeOp::kCreateGroup:
      // Unlike the other operations that carry an id, a create is accepted with id 0 or with
      // `other` 0.
      c.id = r.U32();
      c.other = r.U32();
      r.Name(c.name, kMaxNameBytes);
      r.Data(c.data);
      break;
    case ChangeOp::kDestroyPlayer:
    case ChangeOp::kDestroyGroup:
    case ChangeOp::kRemoveMachine:
      c.id = r.U32();
      if (c.id == 0) r.Fail();
      break;
    case ChangeOp::kSetName:
      c.id = r.U32();
      r.Name(c.name, kMaxNameBytes);
      if (c.id == 0) r.Fail();
      break;
    case ChangeOp::kSetData:
      c.id = r.U32();
      r.Data(c.data);
      if (c.id == 0) r.Fail();
      break;
    case ChangeOp::kAddToGroup:
    case ChangeOp::kDeleteFromGroup:
      c.id = r.U32();
      c.other = r.U32();
      if (c.id == 0 || c.other == 0) r.Fail();
      break;
    case ChangeOp::kSetDesc:
      r.Desc(c.desc);
      break;
    case ChangeOp::kAddMachine:
      c.id = r.U32();
      r.Addr(c.address);
      c.token = r.U64();
      if (c.id == 0) r.Fail();
      break;
  }
}

}  // namespace

// Lays out one frame with no total length in it, so the receiver must learn the size by other
// means. A kResult frame is 1 + 3 * 4 = 13 bytes.
std::vector<std::uint8_t> WriteFrame(const Frame& f) {
  Writer w;
  w.U8(std::uint32_t(f.kind));
  switch (f.kind) {
    case FrameKind::kHello:
      w.U16(f.version);
      w.U8(f.purpose);
      w.Guid16(f.instance);
      w.U32(f.machine);
      w.U64(f.token);
      break;
    case FrameKind::kRefused:
      w.U32(f.code);
      break;
    case FrameKind::kWelcome:
      w.U32(f.machine);
      w.U64(f.token);
      w.U32(f.sequence);
      w.U32(f.origin);
      w.Desc(f.desc);
      w.U32(f.nextId);
      w.U32(f.nextMachine);
      // The count takes one byte, and ReadFrame refuses more than kMaxEntities entries.
      w.U8(std::uint32_t(f.machines.size()));
      for (const MachineEntry& m : f.machines) {
        w.U32(m.machine);
        w.Addr(m.address);
      }
      break;
    case FrameKind::kStatePlayer:
      w.U32(f.id);
      w.U32(f.machine);
      w.Name(f.name);
      w.Data(f.data);
      break;
    case FrameKind::kStateGroup:
      w.U32(f.id);
      w.Name(f.name);
      w.Data(f.data);
      w.U8(std::uint32_t(f.members.size()));
      for (std::uint32_t m : f.members) w.U32(m);
      break;
    case FrameKind::kStateEnd:
    case FrameKind::kMeshOk:
      break;
    // A change carries just the request number, while kApply below puts a sequence and an origin
    // before it. Destroying a player takes 1 + 4 + 1 + 4 = 10 bytes as a change and 18 as an
    // apply.
    case FrameKind::kChange:
      w.U32(f.request);
      WriteChange(w, f.change);
      break;
    case FrameKind::kResult:
      w.U32(f.request);
      w.U32(f.code);
      w.U32(f.newId);
      break;
    case FrameKind::kApply:
      w.U32(f.sequence);
      w.U32(f.origin);
      w.U32(f.request);
      WriteChange(w, f.change);
      break;
    case FrameKind::kMessage:
      w.U32(f.to);
      // The payload has no length of its own: it runs to the end of the frame, so nothing can
      // follow it.
      w.Bytes(f.payload.data(), f.payload.size());
      break;
  }
  return std::move(w.out());
}

// A null pointer, a bad size or an unknown kind returns false with `f` untouched. Later failures
// leave `f` partly filled, so its fields count only when the result is true.
bool ReadFrame(const std::uint8_t* bytes, std::size_t size, Frame& f) {
  if (bytes == nullptr || size == 0 || size > kMaxFrameBytes) return false;
  Reader r(bytes, size);
  const std::uint32_t kind = r.U8();
  if (kind < 1 || kind > std::uint32_t(FrameKind::kMessage)) return false;
  // Clears what an earlier frame left behind, since each kind fills only some of the fields.
  f = Frame{};
  f.kind = FrameKind(kind);
  switch (f.kind) {
    case FrameKind::kHello:
      f.version = std::uint16_t(r.U16());
      f.purpose = std::uint8_t(r.U8());
      r.Guid16(f.instance);
      f.machine = r.U32();
      f.token = r.U64();
      if (f.purpose > 1) r.Fail();
      break;
    case FrameKind::kRefused:
      f.code = r.U32();
      break;
    case FrameKind::kWelcome: {
      f.machine = r.U32();
      f.token = r.U64();
      f.sequence = r.U32();
      f.origin = r.U32();
      r.Desc(f.desc);
      f.nextId = r.U32();
      f.nextMachine = r.U32();
      const std::size_t n = r.U8();
      if (n > kMaxEntities || f.machine == 0 || f.origin == 0) r.Fail();
      // Testing ok() ends the loop at the first short or refused entry, so a large count in a
      // short frame does not add a run of empty entries. A count over the limit has failed already
      // and adds none.
      for (std::size_t i = 0; i < n && r.ok(); ++i) {
        MachineEntry m;
        m.machine = r.U32();
        r.Addr(m.address);
        if (m.machine == 0) r.Fail();
        f.machines.push_back(m);
      }
      break;
    }
    case FrameKind::kStatePlayer:
      f.id = r.U32();
      f.machine = r.U32();
      r.Name(f.name, kMaxNameBytes);
      r.Data(f.data);
      if (f.id == 0 || f.machine == 0) r.Fail();
      break;
    case FrameKind::kStateGroup: {
      f.id = r.U32();
      r.Name(f.name, kMaxNameBytes);
      r.Data(f.data);
      const std::size_t n = r.U8();
      if (n > kMaxEntities || f.id == 0) r.Fail();
      for (std::size_t i = 0; i < n && r.ok(); ++i) {
        const std::uint32_t m = r.U32();
        if (m == 0) r.Fail();
        f.members.push_back(m);
      }
      break;
    }
    case FrameKind::kStateEnd:
    case FrameKind::kMeshOk:
      break;
    case FrameKind::kChange:
      f.request = r.U32();
      ReadChange(r, f.change);
      break;
    case FrameKind::kResult:
      f.request = r.U32();
      f.code = r.U32();
      f.newId = r.U32();
      break;
    case FrameKind::kApply:
      f.sequence = r.U32();
      f.origin = r.U32();
      f.request = r.U32();
      ReadChange(r, f.change);
      break;
    case FrameKind::kMessage: {
      f.to = r.U32();
      const std::uint8_t* at;
      // Take has moved to the end, so the payload is everything from `at` to bytes + size. With
      // nothing left it is empty, which is accepted; if `to` was cut short, Take fails and nothing
      // is copied.
      if (r.Take(r.left(), at)) f.payload.assign(at, bytes + size);
      if (f.payload.size() > kMaxMessageBytes) r.Fail();
      break;
    }
  }
  // Bytes left over refuse the frame just as missing ones do: a kRefused frame must be exactly 5
  // bytes.
  return r.AtEnd();
}

// Looks at the magic alone, so a true result does not mean the rest is well formed; the matching
// read function checks that.
bool IsListingDatagram(const std::uint8_t* bytes, std::size_t size) {
  return bytes != nullptr && size >= 4 &&
         (std::memcmp(bytes, kQueryMagic, 4) == 0 || std::memcmp(bytes, kAnswerMagic, 4) == 0 ||
          std::memcmp(bytes, kRelayMagic, 4) == 0);
}

std::vector<std::uint8_t> WriteQuery(const Guid& application) {
  Writer w;
  w.Bytes(kQueryMagic, 4);
  w.Guid16(application);
  return std::move(w.out());
}

bool ReadQuery(const std::uint8_t* bytes, std::size_t size, Guid& application) {
  // A query has a fixed size, so one comparison covers both short and overlong input, and
  // `application` is written only on success.
  if (bytes == nullptr || size != 4 + application.size() || std::memcmp(bytes, kQueryMagic, 4) != 0) return false;
  std::memcpy(application.data(), bytes + 4, application.size());
  return true;
}

std::vector<std::uint8_t> WriteAnswer(const ListingAnswer& a) {
  Writer w;
  w.Bytes(kAnswerMagic, 4);
  w.Desc(a.desc);
  w.U32(a.currentPlayers);
  w.U16(a.port);
  return std::move(w.out());
}

bool ReadAnswer(const std::uint8_t* bytes, std::size_t size, ListingAnswer& out) {
  // The session name makes the length vary, so there is an upper bound here, and AtEnd() settles
  // the exact size.
  if (bytes == nullptr || size < 4 || size > kMaxAnswerBytes || std::memcmp(bytes, kAnswerMagic, 4) != 0) return false;
  Reader r(bytes + 4, size - 4);
  out = ListingAnswer{};
  r.Desc(out.desc);
  out.currentPlayers = r.U32();
  out.port = std::uint16_t(r.U16());
  if (out.port == 0 || out.desc.maxPlayers > kMaxEntities || out.currentPlayers > kMaxEntities) r.Fail();
  return r.AtEnd();
}

std::vector<std::uint8_t> WriteRelay(const ListingRelay& relay) {
  Writer w;
  w.Bytes(kRelayMagic, 4);
  w.Guid16(relay.application);
  w.Addr(relay.asker);
  w.U64(relay.token);
  return std::move(w.out());
}

bool ReadRelay(const std::uint8_t* bytes, std::size_t size, ListingRelay& out) {
  if (bytes == nullptr || size != kRelayBytes || std::memcmp(bytes, kRelayMagic, 4) != 0) return false;
  Reader r(bytes + 4, size - 4);
  out = ListingRelay{};
  r.Guid16(out.application);
  r.Addr(out.asker);
  out.token = r.U64();
  // A relay without a port for the asker is refused, though `out` has been filled by then.
  return r.AtEnd() && out.asker.port != 0;
}

}  // namespace plat::netwire
