// The render models and sounds that typed database reads create: a model value is
// registered with the screen module, a sound value becomes a voice template of the
// sound engine. The database calls them through this table so that tests can count
// the calls with fakes; the default table calls the real services.
#pragma once

struct Sound;

struct DbResourceHooks {
  // RModelAdd: the model's index (0 when none could be made).
  int (*modelAdd)(const char* name);
  // RModelName: the model's name, or null.
  const char* (*modelName)(int model);
  // RModelRelease.
  void (*modelRelease)(int model);
  // SoundCreate: a voice template of the sound named by the spec text, or null.
  Sound* (*soundCreate)(const char* spec);
  // SoundDelete (null allowed).
  void (*soundDelete)(Sound* sound);
};

// The table in use; never null.
const DbResourceHooks* DbGetResourceHooks();
// Replaces the table (null restores the default) and answers the previous one.
const DbResourceHooks* DbSetResourceHooks(const DbResourceHooks* hooks);
