// The carrier's fixed geometry: the parts with their models and offsets, the lift
// doors, the gun mounts with their aim limits, the layout strings, the boat door's two
// offsets and the lift's crush point. Offsets are in the carrier's frame.
#pragma once

#include "common/math/math_types.h"
#include "game/world/defences/gun_mount.h"
#include "game/core/data/db_schema.h"
#include "interface/world_settings.h"

using CarrierFields = WorldFields_obj_carrier;
inline const CarrierFields& CarrierSettings() { return g_worldSettings.obj_carrier; }

using CarrierModelKey = ModelHandle CarrierFields::*;

struct CarrierPartEntry {
  CarrierModelKey model;
  Vec3 offset;
};
// Parts 0..6: hull, deck, island, radar (its offset is obj_carrier.radar_loc), lift,
// boat door (closed), interior.
inline constexpr CarrierPartEntry kCarrierPartTable[7] = {
    {&CarrierFields::model_base, {0.0f, 0.0f, 0.0f}},
    {&CarrierFields::model_deck, {7.0f, 16.3f, 1.86f}},
    {&CarrierFields::model_top, {-24.0f, 17.94f, -50.34f}},
    {&CarrierFields::model_radar, {-24.55f, 24.105f, -68.3851f}},
    {&CarrierFields::model_lift, {-7.26f, 9.75f, -47.54f}},
    {&CarrierFields::model_boatdoor, {-2.61f, -5.8f, -81.61f}},
    {&CarrierFields::model_interior, {-13.44f, 16.5f, -61.77f}},
};

inline constexpr Vec3 kCarrierBoatDoorClosed = {-2.61f, -5.8f, -81.61f};
inline constexpr Vec3 kCarrierBoatDoorOpen = {-2.61f, 0.95f, -81.61f};
// The lift part's table offset raised by the lift's top height.
inline constexpr Vec3 kCarrierCrushPoint = {-7.26f, 19.85f, -47.54f};

inline constexpr float kCarrierDegree = 0.017453292519943295f;

// The lift doors: base offset, the opening added in proportion to the lift's travel,
// and the door's turn about the vertical axis.
struct CarrierDoorEntry {
  Vec3 base;
  Vec3 opening;
  float yaw;
};
inline constexpr CarrierDoorEntry kCarrierDoorTable[4] = {
    {{-11.25f, 9.75f, -43.7f}, {-7.75f, 0.0f, 7.7f}, 270.0f * kCarrierDegree},
    {{-3.3f, 9.75f, -43.7f}, {7.9f, 0.0f, 7.7f}, 0.0f},
    {{-3.3f, 9.75f, -51.45f}, {7.9f, 0.0f, -7.55f}, 90.0f * kCarrierDegree},
    {{-11.25f, 9.75f, -51.45f}, {-7.75f, 0.0f, -7.55f}, 180.0f * kCarrierDegree},
};

// The six cannons, then the two SAM launchers: the base model, the base's offset, the
// gun part's offset from the base and the aim limits (radians).
struct CarrierMountEntry {
  CarrierModelKey baseModel;
  float baseOffset[3];
  float gunOffset[3];
  AimLimits limits;
};
constexpr AimLimits CarrierLimits(float restYaw, float minYaw, float maxYaw, float restPitch, float minPitch,
                                  float maxPitch) {
  return {restYaw * kCarrierDegree,   minYaw * kCarrierDegree,   maxYaw * kCarrierDegree,
          restPitch * kCarrierDegree, minPitch * kCarrierDegree, maxPitch * kCarrierDegree};
}
inline constexpr CarrierMountEntry kCarrierMountTable[8] = {
    {&CarrierFields::model_gunbase, {-23.0f, 11.775f, -92.5f}, {0, 0, 0}, CarrierLimits(180, 34, 313, 0, -48, 3)},
    {&CarrierFields::model_gunbase, {-24.5f, 11.775f, -14.75f}, {0, 0, 0}, CarrierLimits(0, -120, 130, 0, -48, 3)},
    {&CarrierFields::model_gunbbase, {-16.3f, 7.77f, 96.65f}, {0, 0, 0}, CarrierLimits(0, -160, 90, 0, -35, 80)},
    {&CarrierFields::model_gunbbase, {1.2f, 7.77f, -94.05f}, {0, 0, 0}, CarrierLimits(170, 45, 230, 0, -35, 80)},
    {&CarrierFields::model_gunbbase, {39.85f, 7.77f, 4.4f}, {0, 0, 0}, CarrierLimits(45, -10, 190, 0, -35, 80)},
    {&CarrierFields::model_gunbbase, {-30.7f, 7.77f, -10.65f}, {0, 0, 0}, CarrierLimits(-45, -180, 0, 0, -35, 80)},
    {&CarrierFields::model_sambase, {-24.5f, 24.715f, -35.675f}, {0, 1.365f, 0}, CarrierLimits(0, -90, 90, 0, -63, 3)},
    {&CarrierFields::model_sambase, {-24.145f, 13.435f, -82.695f}, {0, 1.365f, 0},
     CarrierLimits(180, 62, 298, 0, -63, 3)},
};

// Parts 0..22; with the bay part and the four lift doors; with the bay part and the
// first two lift doors.
inline constexpr const char* kCarrierLayoutNormal = "^*tttvt^tvtt(t)t(t)t(t)t(t)t(t)t(t)t(t)t(t)";
inline constexpr const char* kCarrierLayoutLift = "^*tttvt^tvtt(t)t(t)t(t)t(t)t(t)t(t)t(t)t(t)^tvtttt";
inline constexpr const char* kCarrierLayoutBay = "^*tttvt^tvtt(t)t(t)t(t)t(t)t(t)t(t)t(t)t(t)^tvtt";
