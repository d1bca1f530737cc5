#include "screen/opengl/gl_batches.h"

#include <cstdlib>
#include <cstring>

#include "screen/opengl/gl_display.h"

namespace {

struct BatchTable {
  int entries = 0;
  TextureBatchEntry entry[kBatchEntries];
};
BatchTable s_table;

// Format, stride and state of a slot; its buffer is made the first time the slot is used.
bool InitBatch(TextureBatch& b, std::uint32_t state) {
  b.format = BatchFormatOfState(state);
  b.stride = BatchStrideOfFormat(b.format);
  if (!b.buffer) {
    b.buffer = static_cast<std::uint8_t*>(
        std::calloc(std::size_t(kBatchCapacity + kBatchSpare), std::size_t(kBatchMaxStride)));
    if (!b.buffer) return false;
    b.capacity = kBatchCapacity;
  }
  b.count = 0;
  b.room = b.capacity;
  b.state = state;
  return true;
}

TextureBatch* NewBatch(TextureBatchEntry* entry, std::uint32_t state, GLenum mode) {
  if (entry->stateCount >= kBatchStates) {
    GlPrint("TexID %d has %d states. Too many.\n", int(entry->glTexture), kBatchStates);
    return nullptr;
  }
  TextureBatch& b = entry->batches[entry->stateCount];
  if (!InitBatch(b, state)) {
    GlPrint("No memory for TexID %d States %x.\n", int(entry->glTexture), unsigned(state));
    return nullptr;
  }
  b.mode = mode;
  ++entry->stateCount;
  return &b;
}

}  // namespace

GLenum BatchFormatOfState(std::uint32_t state) {
  if (!(state & kBatchTextured)) return GL_C4UB_V3F;
  return (state & kBatchReplace) ? GL_T2F_V3F : GL_T2F_C4UB_V3F;
}

int BatchStrideOfFormat(GLenum format) {
  switch (format) {
    case GL_C4UB_V3F: return 16;
    case GL_T2F_V3F: return 20;
    default: return 24;
  }
}

int InitTextureBatches() {
  FreeTextureBatches();
  return 0;
}

void FreeTextureBatches() {
  for (TextureBatchEntry& e : s_table.entry)
    for (TextureBatch& b : e.batches) std::free(b.buffer);
  s_table = BatchTable{};
}

int TextureBatchEntriesInUse() { return s_table.entries; }

TextureBatchEntry* FindBatchEntry(GLuint glTexture) {
  for (int i = 0; i < s_table.entries; ++i)
    if (s_table.entry[i].glTexture == glTexture) return &s_table.entry[i];
  if (s_table.entries >= kBatchEntries) {
    GlPrint("TexID %d is #%d. Only %d are allowed.\n", int(glTexture), s_table.entries, kBatchEntries);
    return nullptr;
  }
  TextureBatchEntry* e = &s_table.entry[s_table.entries++];
  e->stateCount = 0;
  e->glTexture = glTexture;
  return e;
}

TextureBatch* FindBatchInEntry(TextureBatchEntry* entry, std::uint32_t state, GLenum mode) {
  if (!entry) return nullptr;
  for (int i = 0; i < entry->stateCount; ++i)
    if (entry->batches[i].state == state) return &entry->batches[i];
  return NewBatch(entry, state, mode);
}

TextureBatch* FindTextureBatch(GLuint glTexture, std::uint32_t state, GLenum mode) {
  return FindBatchInEntry(FindBatchEntry(glTexture), state, mode);
}

bool BatchNearerThanFogStart(const TextureBatch& batch) {
  if (!batch.buffer || batch.count <= 0 || !glIsEnabled(GL_FOG)) return false;
  GLint mode = 0, source = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  glGetIntegerv(GL_FOG_COORD_SRC, &source);
  if (mode != GL_LINEAR || source != GL_FRAGMENT_DEPTH) return false;
  GLfloat start = 0, end = 0;
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  if (!(start > 0.0f) || !(end > start)) return false;
  // The batches hold eye-space positions: with any other model-view matrix the
  // distances below would not be the fog's.
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int i = 0; i < 16; ++i)
    if (m[i] != ((i % 5) == 0 ? 1.0f : 0.0f)) return false;
  const int position = batch.format == GL_C4UB_V3F ? 4 : batch.format == GL_T2F_V3F ? 8 : 12;
  // A thousandth short of the start: the fog factor there is beyond 1 by far more
  // than the factor's rounding, so it clamps to exactly 1.
  const float reach = start * 0.999f, reach2 = reach * reach;
  const std::uint8_t* v = batch.buffer + position;
  for (int i = 0; i < batch.count; ++i, v += batch.stride) {
    float p[3];
    std::memcpy(p, v, sizeof p);
    const float d2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    if (!(d2 < reach2)) return false;  // also a position that is not a number
  }
  return true;
}

void DrawTextureBatch(TextureBatch* batch, std::uint32_t state) {
  if (!batch || !batch->buffer) return;
  if (state & kBatchTextured) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (state & kBatchReplace) ? GL_REPLACE : GL_MODULATE);
  }
  if (state & kBatchBlend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else if (state & kBatchAlphaTest) {
    glDisable(GL_BLEND);
  }
  if (state & (kBatchAlphaTest | kBatchBlend)) glEnable(GL_ALPHA_TEST);
  if (state & kBatchDecal) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    glPolygonOffset(0.0f, -1.0f);
  }
  if (batch->count > 0) {
    // Linear fog leaves every colour nearer than its start as it is, yet the
    // rasteriser still works out the fog of each of the batch's pixels: a batch that
    // lies wholly inside that distance is drawn with fog off, the same picture.
    const bool unfogged = BatchNearerThanFogStart(*batch);
    if (unfogged) glDisable(GL_FOG);
    glInterleavedArrays(batch->format, batch->stride, batch->buffer);
    glDrawArrays(batch->mode, 0, batch->count);
    if (unfogged) glEnable(GL_FOG);
  }
  if (state & kBatchBlend) {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  } else if (state & kBatchAlphaTest) {
    glDisable(GL_ALPHA_TEST);
  }
  if (state & kBatchDecal) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
  }
  batch->count = 0;
  batch->room = batch->capacity;
}

void FlushTextureBatches() {
  for (int i = 0; i < s_table.entries; ++i) {
    TextureBatchEntry& e = s_table.entry[i];
    if (e.stateCount <= 0) continue;
    // Texture object 0 is the empty default texture: untextured geometry keeps its
    // vertex colours with texturing left on.
    glBindTexture(GL_TEXTURE_2D, e.glTexture);
    for (int j = 0; j < e.stateCount; ++j) {
      DrawTextureBatch(&e.batches[j], e.batches[j].state);
      e.batches[j].state = 0;
    }
    e.stateCount = 0;
    e.glTexture = 0;
  }
  s_table.entries = 0;
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
