// The first player's jeep fetching the computer player's flag on Sun and bringing it
// home, on frames of 100 ms from "+map Sun" with the generator's seed 4711: the script's
// steps, for the run tests that follow the flag and the game it wins.
#pragma once

namespace testsupport {

// The jeep is up at about 10.3 s; full throttle from 10.6 s, a right turn from north
// round to south-south-west (11.6 to 16.1 s) and a nudge at 20 s put it on the line to
// the tower (cell 48,34); it rolls to a stop 40 units short of it, up the hill's slope,
// and fires from 27.5 s; the tower falls at about 42 s with the flag at its foot (the
// pictures at 44 s and 44.2 s, the jeep standing still). Full throttle again from 45 s
// towards the flag (the picture at 48.6 s, just short of it), over it (taken at about 50 s)
// and round to the left with it (the picture at 51 s) onto the line home (north-east);
// the throttle off at 68.1 s with the first button held, it rolls onto its lift (the
// picture at 69.5 s, the flag still aboard) and goes down with it: at the foot of the
// pit the jeep leaves play, the flag it drops there lies below the bunker's top and
// the first player's team captures it (about 74 s): the bunker screen's team list (the
// pictures at 1.5 s and 74 s) shows the flag in the team's first slot.
inline constexpr const char* kFlagDriveHome =
    "t1000 con cpuplayer on\n"
    "t2000 con god! on\n"
    "t2000 con carrier! on\n"
    "t2000 con turrets! off\n"
    "t2000 con sams! off\n"
    "t2000 con guns! off\n"
    "t2000 con ammo! on\n"
    "t2000 con vehicle 1 jeep\n"
    "t1500 shot bunker.bmp\n"
    "t10600 joy 1 axis z -32767\n"
    "t11600 joy 1 axis x 32767\n"
    "t16100 joy 1 axis x 0\n"
    "t20000 joy 1 axis x 9000\n"
    "t20200 joy 1 axis x 0\n"
    "t27500 joy 1 axis z 0\n"
    "t27500 con +fire 1 1\n"
    "t42500 con -fire 1 1\n"
    "t44000 shot tower.bmp\n"
    "t44200 shot tower2.bmp\n"
    "t45000 joy 1 axis z -32767\n"
    "t48600 shot near.bmp\n"
    "t49500 joy 1 axis x -32767\n"
    "t51000 shot carry.bmp\n"
    "t54200 joy 1 axis x 0\n"
    "t62500 joy 1 axis x 9000\n"
    "t62700 joy 1 axis x 0\n"
    "t68100 joy 1 axis z 0\n"
    "t68100 con +fire 1 1\n"
    "t69500 shot home.bmp\n"
    "t74000 shot captured.bmp\n"
    "t74000 con -fire 1 1\n";

}  // namespace testsupport
