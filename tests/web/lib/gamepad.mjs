// For the page's tests, run in the page before its own scripts: a gamepad
// the page finds through navigator.getGamepads(), standard
// mapping; the test sets window.__pad.buttons[k] and axes.
export function fakeGamepad() {
  const pad = {
    id: 'velnox test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: 0, axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    vibrationActuator: null,
  };
  window.__pad = pad;
  window.__setPad = (button, pressed, axis) => {
    if (button !== null) pad.buttons[button] = { pressed, touched: pressed, value: pressed ? 1 : 0 };
    if (axis !== undefined) pad.axes[0] = axis;
    pad.timestamp = performance.now();
  };
  Object.defineProperty(navigator, 'getGamepads', { value: () => [pad, null, null, null], configurable: true });
  window.addEventListener('load', () => {
    const e = new Event('gamepadconnected');
    Object.defineProperty(e, 'gamepad', { value: pad });
    window.dispatchEvent(e);
  });
}
