// The page as an app that plays offline: it registers its service worker
// (sw.js), which keeps every file of the page in a cache of this build's
// name.
export function registerOffline() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.register('sw.js').catch((err) => {
    console.warn(`velnox: the page will not play offline: ${err.message}`);
  });
}
