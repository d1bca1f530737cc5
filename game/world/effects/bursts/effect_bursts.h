// Effect bursts: pieces of one effect (explosions, fires, smoke sources, puffs, dust,
// dirt or debris) scattered over the polygons of one surface kind of a model part,
// as the effect strings' letters E, F, N, P and S make them. A burst keeps nothing:
// its pieces are ordinary pyros in the pyro list, each made only while the list has
// room.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"

class GameObject;
struct ModelPart;

// The most points one burst asks for.
inline constexpr int kBurstMaxPoints = 32;
// The lifetime of a fire or smoke source given a time of 0.
inline constexpr int kBurstLongLife = 120000;

// A burst on a building: points on the shown state of the building's model (the
// word at `buildingModel`, which fires and smoke sources watch), placed by the
// building part's matrix within the complex's. Count at most 32; for 'N' scaled by
// the pyro piece scale and at least 1.
void EffectBurstA(char letter, int subKind, const Mat34& complexMatrix, const ModelPart* buildingPart, float scale,
                  int time, const std::uint32_t* buildingModel, int surfaceKind, int count);
// A burst on one part of the object's model (the part's world matrix from a walk of
// the object's instance; nothing when the instance does not hold the part). Count at
// most 32.
void EffectBurstB(char letter, int subKind, float scale, int time, GameObject* object, ModelPart* part,
                  int surfaceKind, int count);

// A dirt spray at the point, attached to the object when one is given.
void SpawnDirtPyro(const Vec3& point, float scale, int lifetime, GameObject* object);
