// The base of the game's cameras as the screen module reads it: a camera places the
// picture of one view by writing that view's camera record once per frame. The world
// content and the crosshairs read its state word (1 while running; while the camera
// code has set it to 2 no HUD or crosshair is drawn) and its mode word (1 sky, 2 chase,
// 3 inside the vehicle, 4 while a chase starts, 5 while it watches an exploded
// vehicle, 6 the bomb camera, 7 a bunker stage camera).
//
// The game derives its cameras from this class; the operations are defined by the
// game (game/players/cameras/) and only the game calls them. Every camera is in the
// game's camera list from its construction to its destruction.
#pragma once

#include <cstdint>

#include "common/list.h"

struct View;
struct ViewCamera;
struct SoundListener;

class Camera {
 public:
  // Appends the camera to the camera list; no view, off, not a sound listener.
  Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // The operations in their slot order.
  // The placement of one frame.
  virtual void Update() = 0;
  // Removes the sound listener and takes the camera out of the list.
  virtual ~Camera();
  // Drives `view` (null: none): its camera record becomes the one written, the sound
  // listener follows it when the camera is active, and the camera moves to the end of
  // the camera list.
  virtual void AttachView(View* newView);
  // on 1: the view's frame is a sound listener (when there is a view); 0: it is not.
  virtual void SetActive(int on);

  ListNode listLink;                   // in the camera list; owner = this
  SoundListener* listener = nullptr;   // registered for viewCamera's frame, or null
  View* view = nullptr;
  ViewCamera* viewCamera = nullptr;    // the view's camera record, null without a view
  std::int32_t state = 0;              // 0 off, 1 running, 2 frozen
  std::int32_t mode = 0;               // the kind's own mode
  std::int32_t active = 0;             // 1: the frame is a sound listener
};
