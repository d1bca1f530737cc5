// Least version of the sky objects: the world has no sun yet. The sky objects'
// own file replaces this one.
#include "screen/core/world_passes.h"

void CreateSkyObjects(SkyObject** head) {
  if (head) *head = nullptr;
}
void DestroySkyObjects(SkyObject** head) {
  if (head) *head = nullptr;
}
void DrawSkyPass(SkyObject*, View*, int) {}
