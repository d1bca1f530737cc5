// Message pictures: the full-view pictures of the message and loading screens,
// shown 1:1 at the view's corner through overlay batches. The pictures live in a
// cache of ten batches, found by path, so that switching between a few message
// screens does not reload them. A picture no view shows any more gives its slot to
// a new one (the least recently used first); only when all ten are on show is a new
// picture refused.
#pragma once

#include <string>

#include "screen/soft/overlay.h"

inline constexpr int kMessagePictureSlots = 10;

// What a message content holds: its slot, the picture's path, the size it shows
// (the view's pixel size when it was made) and the redraw flag.
struct MessagePicture {
  MessagePicture() = default;
  ~MessagePicture();
  MessagePicture(const MessagePicture&) = delete;
  MessagePicture& operator=(const MessagePicture&) = delete;

  OverlayBatch* slot = nullptr;
  std::string path;
  int width = 0, height = 0;
  int redraw = 0;
};

void InitMessagePictureCache();
void DestroyMessagePictureCache();
OverlayBatch* MessagePictureSlot(int index);

// Loads (or finds) the picture "DATA\<graphics>\<name>.bmp" for a content: 0, or 1
// when it cannot be shown (no such picture, or all ten slots on show). With redraw
// set it asks the host for a redraw.
int LoadMessagePicture(MessagePicture* content, const char* name, int width, int height, int redraw);
// Queues the picture at the view's corner: 0 (queued, the buffers must be swapped)
// or 1 (nothing new to show).
int DrawMessageContent(MessagePicture* content, int viewLeft, int viewTop);
