// Deferred texture batches of the OpenGL world drawing. Terrain tiles and model parts
// do not draw triangle by triangle: they copy finished, transformed vertices into one
// batch per GL texture and state word, and the batches are drawn with vertex arrays
// when one is full and at the end of each drawing pass.
//
// A pass sees at most 30 textures and at most 10 states per texture; what does not
// fit is dropped with a console line. Buffers are allocated at the first use of a
// slot and kept for the life of the module.
#pragma once

#include <GL/gl.h>

#include <cstdint>

// The state word of a batch. Bits 0, 1, 2, 3 and 5 change how it is drawn; the
// others only keep batches apart and are read by the queuers.
enum BatchState : std::uint32_t {
  kBatchTextured = 0x001,       // GL_TEXTURE_2D on; modulate (or replace with kBatchReplace)
  kBatchAlphaTest = 0x002,      // alpha test on, blending off
  kBatchBlend = 0x004,          // blending and alpha test on
  kBatchReplace = 0x008,        // texture replaces the vertex colour
  kBatchEffectColour = 0x010,   // colour from the effect colour table
  kBatchDecal = 0x020,          // polygon offset (0, -1), depth writes off
  kBatchOffsetsA = 0x040,       // texture animation offsets A
  kBatchOffsetsB = 0x080,       // texture animation offsets B
  kBatchTeamPass = 0x100,       // second, team-coloured pass of an alpha texture
};

inline constexpr int kBatchCapacity = 1000;  // vertices queued before a batch must be drawn
inline constexpr int kBatchSpare = 12;       // room for a last whole triangle past the capacity
inline constexpr int kBatchMaxStride = 24;   // the widest vertex format
inline constexpr int kBatchEntries = 30;     // textures per pass
inline constexpr int kBatchStates = 10;      // states per texture

// Interleaved vertex layouts of the batches (the standard OpenGL formats).
struct VertexC4ubV3f {  // GL_C4UB_V3F, 16 bytes
  std::uint8_t r, g, b, a;
  float x, y, z;
};
struct VertexT2fV3f {  // GL_T2F_V3F, 20 bytes
  float s, t;
  float x, y, z;
};
struct VertexT2fC4ubV3f {  // GL_T2F_C4UB_V3F, 24 bytes
  float s, t;
  std::uint8_t r, g, b, a;
  float x, y, z;
};
static_assert(sizeof(VertexC4ubV3f) == 16 && sizeof(VertexT2fV3f) == 20 && sizeof(VertexT2fC4ubV3f) == 24);

struct TextureBatch {
  std::uint32_t state = 0;  // 0: the slot is free again after a flush
  std::int32_t count = 0;   // vertices queued
  std::int32_t room = 0;    // vertices that may still be queued before the batch is drawn
  std::int32_t capacity = 0;
  GLenum mode = GL_TRIANGLES;
  GLenum format = GL_C4UB_V3F;
  std::int32_t stride = 16;
  std::uint8_t* buffer = nullptr;  // (capacity + spare) vertices of the widest format

  // Where the next vertex goes.
  std::uint8_t* Cursor() { return buffer + std::size_t(count) * std::size_t(stride); }
};

struct TextureBatchEntry {
  std::int32_t stateCount = 0;
  GLuint glTexture = 0;  // 0 for untextured geometry
  TextureBatch batches[kBatchStates];
};

// The vertex format and its size of a state word.
GLenum BatchFormatOfState(std::uint32_t state);
int BatchStrideOfFormat(GLenum format);

// Empties the whole table (at the module's start).
int InitTextureBatches();
// The entry of a texture object, added when new; null (with its line) when 30 are in use.
TextureBatchEntry* FindBatchEntry(GLuint glTexture);
// The batch of a state in an entry, set up when new; null (with its line) when the
// entry has 10 states or no buffer can be had.
TextureBatch* FindBatchInEntry(TextureBatchEntry* entry, std::uint32_t state, GLenum mode);
// Both steps.
TextureBatch* FindTextureBatch(GLuint glTexture, std::uint32_t state, GLenum mode);
// True when the batch can be drawn without the fog that is on for the same picture:
// linear fog from the fragments' depth, an identity model-view, and every vertex
// nearer to the eye than the fog's start (where the fog factor is 1).
bool BatchNearerThanFogStart(const TextureBatch& batch);
// Draws one batch with its state (the caller has bound its texture) and empties it.
void DrawTextureBatch(TextureBatch* batch, std::uint32_t state);
// Draws every batch of every entry in order of first use and empties the table.
void FlushTextureBatches();
// Entries in use in the current pass (tests and statistics).
int TextureBatchEntriesInUse();
// Frees the buffers (at the module's end).
void FreeTextureBatches();
