// Replays checked in a second instance of the game's module, in virtual
// time: the waits take no time and the page is not drawn on, so a whole game
// plays in a moment. What a kept or shared game shows (its score above all)
// is what its replay reaches here, never a number from a file or a link.
import {ReplayError} from './replay-format.js';

let instance = null;
let ended = null;   // the game the run reached, from gameEnded
let errors = [];    // what the game said went wrong

// The page the checking instance is made with: it shows and sounds nothing.
const quiet = {
  sleepUntil: () => Promise.resolve(), waitInput: () => Promise.resolve(), speaker() {}, screenChanged() {},
  flags: () => 0, keyWait() {}, lineInput() {}, keyRead() {}, shot() {}, trace() {},
  runRequest: () => 0, holdWhilePaused: () => Promise.resolve(), loadingAnswered: () => false,
  error(text) { errors.push(text); },
  gameEnded({replay, ...game}) { ended = game; },
};

function module() {
  instance ??= window.createVelnox({page: quiet});
  return instance;
}

const CHECK = 3;

// Plays the replay's text to its game's end: resolves to {game} (score,
// enemies, waves, speed, difficulty, name); rejects with a ReplayError that
// says why it is no replay.
export async function checkReplay(text) {
  const M = await module();
  ended = null;
  errors = [];
  M._velnox_run_kind(CHECK);
  const n = M.lengthBytesUTF8(text) + 1;
  const script = M._malloc(n);
  M.stringToUTF8(text, script, n);
  let status;
  try {
    status = await M.ccall('velnox_run', 'number', ['number', 'number', 'number', 'number', 'number', 'number'],
      [script, 1, 0, 0, 0, 0], {async: true});
  } finally {
    M._free(script);
  }
  if (status === 2 && errors.length) {
    throw new ReplayError(`Replay inválido: ${errors[0].replace(/^script: /, '')}`);
  }
  if (!ended) throw new ReplayError('Replay inválido: a partida não chega ao fim.');
  return {game: ended};
}
