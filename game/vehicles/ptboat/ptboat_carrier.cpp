// The carrier operations as the PT boat calls them, on the carrier object of its
// participant.
#include "game/vehicles/ptboat/ptboat.h"

// Until the carriers are built the bay releases no boat and takes none back.
int PtBoatCarrierRequestRelease(GameObject*, PtBoat*) { return 0; }
void PtBoatCarrierPose(GameObject* carrier, float length, Vec3* front, Vec3* back) {
  const Mat34& m = *carrier->GetMatrix();
  *back = m.Translation();
  *front = *back + m.Row(2) * length;
}
int PtBoatCarrierTryRetrieve(GameObject*, PtBoat*, const Vec3&) { return 0; }
float PtBoatCarrierSpeed(GameObject*) { return 0.0f; }
