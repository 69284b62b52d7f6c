// The program's run from the first text line to the end, and the game's
// waves.
#pragma once

namespace velnox {

// The whole run: loading, the screens, then games one after the other (the
// final key of a game starts the next, the record kept). It never returns:
// the run ends through pc::exit (Ctrl-C at a key wait, the window closing,
// a script out of keys), which unwinds by throwing pc::ExitRequest with the
// exit status.
int main();

// Pieces of the run, in the order main calls them.
void game_setup();  // score, lives, ship at 152, fill colour 2
void wave_start();  // seed, enemy column, the three rolls, yn = 10
void run_wave();    // frames while yn <= 128 and fg == 0
void wave_end();    // a landed enemy costs a life and the side beams
bool next_wave();   // nd > 0 and die < 50
void play_game();   // set-up, then waves until the game is over, then its end

// Where the run stands, for a frame trace: the game of the run (from 1), the
// wave of the game (from 1) and the frames of the wave so far.
extern int game_number;
extern int wave_number;
extern int frame_number;

// --skip-intro: from the loading's key wait straight to the characters and
// values, with the settings the intro would have left. Set by the front end.
extern bool skip_intro;

// When set, called after every frame of a wave with the frame's state in the
// game's variables (for a frame trace and for tests).
extern void (*after_frame)();

// When set, called as each round of menus and game begins: the first after
// the opening screens, each later one once the key that ends a game's last
// screen is taken, with that game's final state still in the variables
// (game_number is then the game that ended). The front end keeps finished
// games through it.
extern void (*before_round)();

}  // namespace velnox
