/* The page's composition root: imports the modules, wires the menus, the run and the input
   together, starts the game and sets the page's one global, `window.vexa`. */

// The profile is evaluated first: other modules read the save it loads.
import './services/profile.js';
import { bindDuel } from './engine/dash.js';
import { autoPause, bindHold, controlEffects, duel, game, jump, leave, onKey, resize, shoot, slide, start, togglePause } from './engine/run.js';
import { handle } from './handle.js';
import { bindControls } from './input/bindings.js';
import { watchGamepads } from './input/gamepad.js';
import { buildCheckout } from './menus/checkout.js';
import { buildKeyboard } from './menus/keyboard.js';
import { CHECKOUT_PREVIEW_TEXT, COUNTDOWN_MS, applySound, bindClanForm, bindSettings, buildMaps, buildShop, calmMotion, clickCue, countdownText, followDay, reducedMotion, renderClan, renderMissions, renderRank, renderSkins } from './menus/screens.js';
import { $, $$, TOAST_MS, toast, view } from './menus/ui.js';
import { loadFigure } from './render/scene.js';
import { playMusic, unlockOnGesture } from './services/audio.js';
import { startNotices, sync } from './services/profile.js';
import { checkForUpdate } from './services/updater.js';
import { RATING_LOSS, RATING_WIN } from './sim/progress.js';

// The first press unlocks audio and marks the pad out of use before any other key handler runs.
unlockOnGesture();
watchGamepads({ game: () => game, effects: controlEffects, togglePause, autoPause });
for (const trigger of $$('[data-view]')) trigger.onclick = () => view(trigger.dataset.view);
buildMaps();
renderMissions();
renderSkins();
buildShop();
bindClanForm();
renderClan();
for (const button of $$('.buy-real')) button.onclick = () => toast(CHECKOUT_PREVIEW_TEXT);
bindSettings();
bindControls();
buildKeyboard();
calmMotion();
reducedMotion.addEventListener('change', calmMotion);
document.addEventListener('click', clickCue);
setInterval(() => {
  $('#countdown').textContent = countdownText(new Date());
  followDay(Date.now());
}, COUNTDOWN_MS);

for (const button of $$('.start')) button.onclick = () => start(button.dataset.mode);
bindDuel();
$('#pause').onclick = togglePause;
$('#resume').onclick = togglePause;
$('#quitRun').onclick = leave;
$('#retry').onclick = () => start(game.mode, duel?.seed);
$('#exitGame').onclick = leave;
bindHold('#jump', jump);
bindHold('#slide', slide, () => slide(false));
bindHold('#shoot', shoot);
addEventListener('keydown', onKey);
addEventListener('resize', resize);
addEventListener('blur', (e) => { if (e.target === window) autoPause(); });
document.addEventListener('visibilitychange', () => { if (document.hidden) autoPause(); });
resize();

$('#gunRating').textContent = `WIN +${RATING_WIN} · LOSS −${RATING_LOSS} RP`;
renderRank();
followDay(Date.now());
sync();
startNotices.forEach((text, i) => setTimeout(() => toast(text), i * TOAST_MS));
applySound();
playMusic('menu');
// Offline cache. Where the web view refuses service workers (the desktop host's own scheme) the
// page runs exactly as without one: a refusal, thrown or rejected, is dropped.
if ("serviceWorker" in navigator) Promise.resolve().then(() => navigator.serviceWorker.register("./sw.js")).catch(() => {});
loadFigure();
buildCheckout();
checkForUpdate();

// The page's one global: what tests and benchmarks drive and read.
window.vexa = handle;
