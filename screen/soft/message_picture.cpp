/*
 * Keeps pictures loaded in a fixed array of overlay batches and counts, per slot, the contents
 * bound to it. InitMessagePictureCache must run before a load, since a slot without a batch is
 * never chosen. LoadMessagePicture binds a content to a slot; DrawMessageContent queues one item
 * on that slot's batch, and DrawOverlays later paints it.
 */
#include "screen/soft/message_picture.h"

#include <memory>

#include "screen/soft/soft_module.h"

namespace {

struct Slot {
  std::unique_ptr<OverlayBatch> batch;
  int users = 0;           // message contents showing it
  unsigned lastUse = 0;    // when it was last asked for
};
Slot g_slots[kMessagePictureSlots];
unsigned g_useClock = 0;

Slot* SlotOf(const OverlayBatch* batch) {
  for (Slot& s : g_slots)
    if (s.batch.get() == batch) return &s;
  return nullptr;
}

// A content with no slot can match an entry that has no batch; its count is 0, and the test keeps
// it from going below zero.
void Detach(MessagePicture* content) {
  if (Slot* s = SlotOf(content->slot); s && s->users > 0) --s->users;
  content->slot = nullptr;
}

}  // namespace

MessagePicture::~MessagePicture() { Detach(this); }

void InitMessagePictureCache() {
  for (Slot& s : g_slots)
    if (!s.batch) s.batch = std::make_unique<OverlayBatch>(kOverlayDefaultCapacity);
}

void DestroyMessagePictureCache() {
  for (Slot& s : g_slots) s = Slot{};
}

OverlayBatch* MessagePictureSlot(int index) {
  return index >= 0 && index < kMessagePictureSlots ? g_slots[index].batch.get() : nullptr;
}

int LoadMessagePicture(MessagePicture* content, const char* name, int width, int height, int redraw) {
  if (!content || !name) return 1;
  const std::string path = SoftPicturePath(name);
  Slot* found = nullptr;
  for (Slot& s : g_slots)
    if (s.batch && s.batch->HasPicture() && s.batch->path() == path) {
      found = &s;
      break;
    }
  if (!found) {
    // A free slot, else the least recently used picture that no content shows.
    Slot* chosen = nullptr;
    for (Slot& s : g_slots)
      if (s.batch && !s.batch->HasPicture()) {
        chosen = &s;
        break;
      }
    // With lastUse 7, 3 and 5 on unused slots, the second is chosen.
    if (!chosen)
      for (Slot& s : g_slots)
        if (s.batch && s.users == 0 && (!chosen || s.lastUse < chosen->lastUse)) chosen = &s;
    if (!chosen || !chosen->batch->LoadPicture(path)) return 1;
    found = chosen;
  }
  // Detaching waits until the load has succeeded, so a failed call leaves the content's fields as
  // they were. Asking again for the same picture takes its count from 1 to 0 and back to 1.
  Detach(content);
  content->slot = found->batch.get();
  content->path = path;
  ++found->users;
  found->lastUse = ++g_useClock;
  content->width = width;
  content->height = height;
  content->redraw = redraw;
  if (redraw && g_softHost) g_softHost->redrawRequested = 1;
  return 0;
}

int DrawMessageContent(MessagePicture* content, int viewLeft, int viewTop) {
  if (!content) return 1;
  const int countdown = g_softCore.redrawCountdown ? g_softCore.redrawCountdown() : 0;
  // Without the hook the countdown counts as 0, so a content with redraw set is then not queued.
  if (content->redraw && countdown < 1) return 1;
  OverlayBatch* slot = content->slot;
  // A slot whose picture went with the display (or was reloaded since) shows nothing.
  if (!slot || !slot->HasPicture() || slot->path() != content->path) return 0;
  slot->SetPosition(viewLeft, viewTop);
  slot->SetSource(0, 0, content->width, content->height);
  slot->Submit(5, 0);
  return 0;
}
