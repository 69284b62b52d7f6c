// The bar's buttons (full screen, a PNG of the screen, sound on or off) and
// the end of a run's overlay with its button to play again.
import {isMuted, setMuted} from './audio.js';
import {M} from './game.js';

const $ = (id) => document.getElementById(id);

function toggleFullscreen(stage) {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => {});
  } else if (stage.webkitRequestFullscreen) {
    stage.webkitRequestFullscreen();
  }
}

// The shown screen as an indexed PNG file (the host writes it), downloaded.
let shotNumber = 0;
function saveScreen() {
  if (!M) return;
  const ptr = M._velnox_png();
  const bytes = M.HEAPU8.slice(ptr, ptr + M._velnox_png_size());
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
  link.download = `velnox-${String(++shotNumber).padStart(3, '0')}.png`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

export function showMuted(button) {
  const muted = isMuted();
  button.textContent = muted ? 'Som: desligado' : 'Som: ligado';
  button.setAttribute('aria-pressed', String(muted));
}

// The overlay at the end of a run, its button focused; hidden during one.
export function showEnded(shown) {
  $('ended').hidden = !shown;
  if (shown) $('again').focus({preventScroll: true});
}

// playAgain() starts a new run from the overlay's button.
export function installButtons(stage, playAgain) {
  const bar = {fullscreen: () => toggleFullscreen(stage), screenshot: saveScreen, mute: null};
  bar.mute = () => {
    setMuted(!isMuted());
    showMuted($('mute'));
  };
  for (const [id, action] of Object.entries(bar)) {
    const button = $(id);
    button.addEventListener('click', () => {
      action();
      // The bar's buttons keep no focus, so that keys go on to the game.
      button.blur();
    });
  }
  $('again').addEventListener('click', playAgain);
}
